//===- SpvWordScan.h - Questions answered from raw SPIR-V words -*- C++ -*-===//
//
// Answers the driver wants before (or without) reading a module into the
// model. The words are an application's: every walk stops at a word count
// of 0 or an instruction running past the stream, and reads no field an
// instruction does not have.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace pxc {

// The driver's stage number 0-11 as an execution model; a stage outside
// that gives 0xFFFFFFFF, which no entry point has.
uint32_t executionModelForStage(uint32_t Stage);

// The position of the first OpDecorate BuiltIn ViewportIndex at or after
// Start, or 0 when the walk reaches the end, a malformed instruction, or a
// section after the annotations.
uint32_t findViewportIndexDecoration(llvm::ArrayRef<uint32_t> Words, uint32_t Start);

// Whether the entry point of Name and ExecutionModel lists a variable
// decorated BuiltIn ViewportIndex.
bool entryPointUsesViewportIndex(llvm::ArrayRef<uint32_t> Words, llvm::StringRef Name,
                                 uint32_t ExecutionModel);

} // namespace pxc
