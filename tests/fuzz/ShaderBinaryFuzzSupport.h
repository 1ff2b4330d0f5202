//===- ShaderBinaryFuzzSupport.h - The fuzzers' driver side -----*- C++ -*-===//
//
// What the shader-binary fuzz targets play the driver with: allocation
// callbacks that count live blocks, driver data (a length byte and that
// many bytes), program data (a text), variant keys (two words), and
// binaries written by the writer and the update from hand-built programs.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "shader_binary.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pxc {
namespace sbfuzz {

int &liveBlocks();
void *countedAllocate(size_t Size);
void *countedReallocate(void *Block, size_t Size);
void countedRelease(void *Block);

uint32_t readDriverData(const QZMBSReaderCallbacks *Callbacks, QZMBSStream *Stream, void **Out);
void releaseDriverData(const QZMBSReaderCallbacks *Callbacks, void *Data);

// Every reader callback, over the counted allocator.
QZMBSReaderCallbacks countedReaderCallbacks();
extern const QZMBSWriterCallbacks SeedWriterCallbacks;

// Two shaders' hand-built programs (kinds 0 and 1), each with an interface
// entry, blocks and an intermediate; they live as long as the process.
const GLSLCompiledProgram *const *seedPrograms();

// Binaries from QZMBS_CreateBinary and QZMBS_UpdateBinary.
std::vector<std::vector<uint8_t>> writtenBinarySeeds();

} // namespace sbfuzz
} // namespace pxc
