//===- SubgroupBodies.h - Bodies of the sub-group support functions -------===//
//
// Reading gl_SubgroupSize, gl_SubgroupInvocationID or a gl_Subgroup*Mask
// leaves a call of a "VEM::" function that is only declared. At the end of
// main those declarations get their bodies from the sub-group size W of the
// compile and the way the hardware numbers its instances:
//   - invocation mode below 2: "::VEM::GetInstanceNumForSubgroup" already
//     is the invocation's lane in its sub-group;
//   - mode 2 or more: it must be reduced modulo W.
// A mask is a uvec4 of one bit per lane, so W must lie in 1..128.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class Function;
class Module;
} // namespace llvm

namespace pxc {

// The largest sub-group whose lanes fit the four 32-bit words of a mask.
constexpr uint32_t MaxSubgroupSize = 128;

inline bool isSupportedSubgroupSize(uint32_t W) { return W >= 1 && W <= MaxSubgroupSize; }

// One mask built-in: which lanes relative to the invocation's own it holds.
struct SubgroupMaskRow {
  uint32_t builtinId;
  const char *function;
  bool belowOwn;
  bool own;
  bool aboveOwn;
};

// gl_SubgroupEqMask, Ge, Gt, Le, Lt, in the order their bodies are made.
llvm::ArrayRef<SubgroupMaskRow> subgroupMaskRows();

// Each of these defines F (a declaration; false and nothing changed for a
// function that has a body or a type that does not fit). W must be
// supported for the invocation id and the masks.
bool defineSubgroupSizeBody(llvm::Function &F, uint32_t W);
bool defineSubgroupInvocationIdBody(llvm::Function &F, uint32_t W, uint32_t Mode);
bool defineSubgroupMaskBody(llvm::Function &F, const SubgroupMaskRow &Row, uint32_t W,
                            uint32_t Mode);

} // namespace pxc
