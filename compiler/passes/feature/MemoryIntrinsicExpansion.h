//===- MemoryIntrinsicExpansion.h - Block memory as loads and stores ------===//
//
// The writer has no block-memory operations: memset, memcpy and memmove
// become loads and stores of the widest unit that the known alignment and
// length allow. Short constant lengths are unrolled, anything else loops.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class DataLayout;
class MemCpyInst;
class MemMoveInst;
class MemSetInst;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class RecursiveValueEraser;
class TypeSizeInfo;

// Constant lengths above this many bytes loop instead of being unrolled.
constexpr uint64_t MaxUnrolledMemoryBytes = 4096;

// The access unit for a block aligned to 2^AlignLog2 bytes of Length bytes:
// the widest of i8, i16, i32, <2 x i32>, <4 x i32>, <8 x i32>, <16 x i32>
// whose size is at most the alignment and provably divides the length.
llvm::Type *selectUnitType(unsigned AlignLog2, const llvm::Value *Length,
                           const llvm::DataLayout &DL);

// Each rewrites the call into loads and stores before it (splitting its
// block for a loop) and queues the call in Eraser.
void lowerMemSet(llvm::MemSetInst &Call, RecursiveValueEraser &Eraser, const TypeSizeInfo &Sizes);
void lowerMemCpy(llvm::MemCpyInst &Call, RecursiveValueEraser &Eraser, const TypeSizeInfo &Sizes);
// Copies upwards, or downwards when the destination lies above the source,
// so overlapping blocks copy as if through a temporary.
void lowerMemMove(llvm::MemMoveInst &Call, RecursiveValueEraser &Eraser, const TypeSizeInfo &Sizes);

} // namespace pxc
