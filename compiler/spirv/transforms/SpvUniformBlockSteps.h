//===- SpvUniformBlockSteps.h - Uniform block and buffer memory steps -*- C++ -*-===//
//
// Steps that decide how uniform and storage blocks are reached by the
// translated shader. Each answers whether it changed the module.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

class SpvModule;

// Booleans in buffer and workgroup memory are stored as 32-bit integers.
bool rewriteUniformAndWorkgroupBools(SpvModule &Module);
// Uniform blocks the binding tables place in memory become storage blocks.
bool rewriteSpilledUniformBlocks(SpvModule &Module);
// Uniform blocks without a fixed descriptor count become storage blocks.
bool rewriteVariableCountUniformBlockArrays(SpvModule &Module);
// Arrays of uniform blocks become one variable per element.
bool splitUniformBlockArrays(SpvModule &Module);
// Storage blocks are reached through addresses the driver supplies.
bool moveBufferBlocksToMemory(SpvModule &Module);

// The most elements an array of uniform blocks may be split into; a
// larger array fails the compile.
constexpr uint32_t MaxSplitUniformBlockArrayLength = 4096;

} // namespace pxc
