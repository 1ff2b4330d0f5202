//===- CoordinatePatterns.h - IR shapes of coordinate computations --------===//
//
// The constants and shuffles by which the code generator builds vectors of
// coordinates: the half vector of a clip-to-screen mapping, and the masks
// with which vec4(v.xyz, 1.0) and v.xy come out of the first pipeline.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

namespace llvm {
class Constant;
class LLVMContext;
class Value;
} // namespace llvm

namespace pxc {

namespace coordmask {
constexpr int XY[] = {0, 1};
constexpr int XYZW[] = {0, 1, 2, 3};
constexpr int XOnly[] = {0, -1, -1, -1};
constexpr int YOnly[] = {-1, 1, -1, -1};
constexpr int ZOnly[] = {-1, -1, 2, -1};
constexpr int XFromFirstYFromSecondW[] = {0, 5, -1, 3};
constexpr int XYFromFirstZFromSecondW[] = {0, 1, 6, 3};
} // namespace coordmask

// The float vector (0.5, 0.5).
llvm::Constant *getHalfVector2(llvm::LLVMContext &Ctx);

// Whether V is a shufflevector of one vector (its second operand undef)
// with exactly Mask (-1 for undefined elements); the vector goes to
// *Shuffled.
bool matchShuffleOfOne(llvm::Value *V, llvm::ArrayRef<int> Mask, llvm::Value **Shuffled);

// Whether P is vec4(X.xyz, 1.0) in one of the two forms the first pipeline
// leaves; X goes to *Source.
bool matchPositionFromVec3(llvm::Value *P, llvm::Value **Source);

// Whether V is S.xy * (0.5, 0.5) + (0.5, 0.5), instructions or constant
// expressions; S goes to *Source.
bool matchHalfScaleAndBias(llvm::Value *V, llvm::LLVMContext &Ctx, llvm::Value **Source);

} // namespace pxc
