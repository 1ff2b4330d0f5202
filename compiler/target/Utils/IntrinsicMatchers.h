//===- IntrinsicMatchers.h - Matching calls of target intrinsics ----------===//
//
// The target's intrinsics are ordinary declarations to stock LLVM (their
// intrinsic id is 0), so LLVM's pattern matchers cannot tell them apart:
// these matchers recognise them by name through the target's registry.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/APInt.h"

#include <cstdint>

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

// A call of the target intrinsic intrinsicId whose argument operandIndex is
// an integer constant equal to value (compared as values, whatever the
// widths). The matcher owns its copy of the value.
struct TaggedAPInt {
  uint32_t intrinsicId;
  uint32_t operandIndex;
  llvm::APInt value;

  bool match(const llvm::Value *V) const;
};

// The matcher of "llvm.zyt.ugetlocalid"(Value): one component of the local
// invocation id.
TaggedAPInt makeTaggedAPInt(const llvm::APInt &Value);

} // namespace pxc
