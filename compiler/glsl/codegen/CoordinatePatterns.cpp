//===- CoordinatePatterns.cpp - IR shapes of coordinate computations ------===//
#include "glsl/codegen/CoordinatePatterns.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/PatternMatch.h"

using namespace llvm;
using namespace llvm::PatternMatch;

namespace pxc {

// LLVM uniques constants within a context, so each call yields the same pointer and callers can
// compare by address.
Constant *getHalfVector2(LLVMContext &Ctx) {
  Constant *Half = ConstantFP::get(Type::getFloatTy(Ctx), 0.5);
  return ConstantVector::get({Half, Half});
}

bool matchShuffleOfOne(Value *V, ArrayRef<int> Mask, Value **Shuffled) {
  auto *Shuffle = dyn_cast<ShuffleVectorInst>(V);
  // The comparison is exact, undefined elements included: a mask that defines a lane where Mask
  // has -1 does not match. Indices at or past the first operand's width select from the second.
  if (!Shuffle || !isa<UndefValue>(Shuffle->getOperand(1)) || Shuffle->getShuffleMask() != Mask)
    return false;
  *Shuffled = Shuffle->getOperand(0);
  return true;
}

// Form (a): the three components moved in one by one over an element 3 of
// 1.0.
static bool matchComponentwisePosition(Value *P, Value **Source) {
  // The chain is peeled from the last step back. With source v, the insert gives (v.x, undef,
  // undef, 1.0), the next shuffle puts v.y in lane 1, and this one takes lane 2 from index 6,
  // element 2 of its second operand.
  auto *Outer = dyn_cast<ShuffleVectorInst>(P);
  if (!Outer || Outer->getShuffleMask() != ArrayRef<int>(coordmask::XYFromFirstZFromSecondW))
    return false;
  Value *Z = nullptr, *Y = nullptr, *X = nullptr;
  if (!matchShuffleOfOne(Outer->getOperand(1), coordmask::ZOnly, &Z))
    return false;
  auto *F = dyn_cast<ShuffleVectorInst>(Outer->getOperand(0));
  if (!F || F->getShuffleMask() != ArrayRef<int>(coordmask::XFromFirstYFromSecondW) ||
      !matchShuffleOfOne(F->getOperand(1), coordmask::YOnly, &Y))
    return false;
  auto *E = dyn_cast<InsertElementInst>(F->getOperand(0));
  if (!E || !match(E->getOperand(2), m_SpecificInt(3)) ||
      !match(E->getOperand(1), m_SpecificFP(1.0)) ||
      !matchShuffleOfOne(E->getOperand(0), coordmask::XOnly, &X))
    return false;
  // All three components must come from one vector; otherwise the value is a mix with no single
  // source to report.
  if (X != Y || Y != Z)
    return false;
  *Source = X;
  return true;
}

// Form (b): one shuffle of a three-element vector with a constant whose
// element 0 is 1.0.
static bool matchWidenedPosition(Value *P, Value **Source) {
  auto *Shuffle = dyn_cast<ShuffleVectorInst>(P);
  if (!Shuffle || Shuffle->getShuffleMask() != ArrayRef<int>(coordmask::XYZW))
    return false;
  auto *X = dyn_cast<FixedVectorType>(Shuffle->getOperand(0)->getType());
  auto *K = dyn_cast<Constant>(Shuffle->getOperand(1));
  // The width decides what mask index 3 means: after three elements it is element 0 of the
  // constant, while in a four-element vector it would be that vector's own w.
  if (!X || X->getNumElements() != 3 || !K)
    return false;
  auto *First = dyn_cast_or_null<ConstantFP>(K->getAggregateElement(0u));
  if (!First || !First->isExactlyValue(1.0))
    return false;
  *Source = Shuffle->getOperand(0);
  return true;
}

bool matchPositionFromVec3(Value *P, Value **Source) {
  return matchComponentwisePosition(P, Source) || matchWidenedPosition(P, Source);
}

bool matchHalfScaleAndBias(Value *V, LLVMContext &Ctx, Value **Source) {
  Constant *Half = getHalfVector2(Ctx);
  Value *Scaled = nullptr, *Bias = nullptr, *Swizzled = nullptr, *Scale = nullptr;
  // Operand order matters here: the half vector must be the second operand of both the add and the
  // multiply. The mapping takes -1 to 0 and 1 to 1.
  if (!match(V, m_FAdd(m_Value(Scaled), m_Value(Bias))) || Bias != Half ||
      !match(Scaled, m_FMul(m_Value(Swizzled), m_Value(Scale))) || Scale != Half)
    return false;
  return matchShuffleOfOne(Swizzled, coordmask::XY, Source);
}

} // namespace pxc
