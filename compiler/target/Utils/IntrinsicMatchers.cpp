//===- IntrinsicMatchers.cpp - Matching calls of target intrinsics --------===//
#include "target/Utils/IntrinsicMatchers.h"

#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

// Recognises a call by its intrinsic id and one constant argument, both set by makeTaggedAPInt for
// its intrinsic; a null or non-call value does not match.
bool TaggedAPInt::match(const Value *V) const {
  const auto *Call = dyn_cast_or_null<CallInst>(V);
  if (!Call || static_cast<uint32_t>(getZYTIntrinsicID(Call)) != intrinsicId ||
      operandIndex >= Call->arg_size())
    return false;
  const auto *Argument = dyn_cast<ConstantInt>(Call->getArgOperand(operandIndex));
  // The narrower value is zero-extended: i8 255 equals i32 255, not i32 -1.
  return Argument && APInt::isSameValue(Argument->getValue(), value);
}

TaggedAPInt makeTaggedAPInt(const APInt &Value) {
  return {static_cast<uint32_t>(ZYTIntrinsic::ugetlocalid), 0, Value};
}

} // namespace pxc
