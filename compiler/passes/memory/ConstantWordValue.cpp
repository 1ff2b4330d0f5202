//===- ConstantWordValue.cpp - Constants that fit one 32-bit word ---------===//

#include "passes/memory/ConstantWordValue.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {

namespace {

// A 64-bit value fits only when its halves match: 0x0000000500000005 gives 5, while plain 5 has a
// zero upper half and fails. Word is assigned just before a true return, so a failure leaves it as
// the caller had it.
bool integerWord(const APInt &V, uint32_t &Word) {
  unsigned Width = V.getBitWidth();
  if (Width == 64) {
    uint64_t Bits = V.getZExtValue();
    if ((Bits >> 32) != (Bits & 0xFFFFFFFFu))
      return false;
    Word = static_cast<uint32_t>(Bits);
    return true;
  }
  if (Width > 32)
    return false;
  // Zero extension keeps the value inside its own width: an i8 of -1 gives 0x000000FF, not
  // 0xFFFFFFFF.
  Word = static_cast<uint32_t>(V.getZExtValue());
  return true;
}

uint32_t floatWord(const APFloat &V) {
  if (APFloat::getSizeInBits(V.getSemantics()) <= 16)
    return static_cast<uint32_t>(V.bitcastToAPInt().getZExtValue() & 0xFFFFu);
  if (&V.getSemantics() == &APFloat::IEEEsingle())
    return static_cast<uint32_t>(V.bitcastToAPInt().getZExtValue());
  // convert changes its object in place, so it works on a copy. LosesInfo is required by the call
  // but not read: a double that float cannot hold exactly is still accepted, rounded.
  APFloat Single = V;
  bool LosesInfo = false;
  Single.convert(APFloat::IEEEsingle(), APFloat::rmNearestTiesToEven, &LosesInfo);
  return static_cast<uint32_t>(Single.bitcastToAPInt().getZExtValue());
}

// Vectors: every element but undefined non-floating ones must be the same
// constant, whose word is the answer.
bool commonElementWord(const ConstantVector *V, uint32_t &Word) {
  if (const Constant *Splat = V->getSplatValue())
    if (getConstantWordValue(Splat, Word))
      return true;
  const Constant *Common = nullptr;
  for (const Use &Op : V->operands()) {
    const auto *Element = cast<Constant>(Op.get());
    if (isa<UndefValue>(Element) && !Element->getType()->isFloatingPointTy())
      continue;
    // Comparing pointers is enough, because LLVM keeps one object per distinct constant in a
    // context.
    if (Common && Element != Common)
      return false;
    Common = Element;
  }
  return Common && getConstantWordValue(Common, Word);
}

// Data arrays and vectors hold no undefined elements: all must be equal.
bool commonElementWord(const ConstantDataSequential *D, uint32_t &Word) {
  unsigned Count = D->getNumElements();
  uint64_t Size = D->getElementByteSize();
  StringRef Raw = D->getRawDataValues();
  StringRef First = Raw.take_front(Size);
  // Elements are compared as raw bytes, so +0.0 and -0.0 count as different, and no constant is
  // created until all are known to match.
  for (unsigned I = 1; I < Count; ++I)
    if (Raw.substr(I * Size, Size) != First)
      return false;
  return Count > 0 && getConstantWordValue(D->getElementAsConstant(0), Word);
}

} // namespace

// Vectors and data arrays come back here with one scalar element, so the recursion goes one level
// deep.
bool getConstantWordValue(const Constant *C, uint32_t &Word) {
  if (!C)
    return false;
  if (const auto *CI = dyn_cast<ConstantInt>(C))
    return integerWord(CI->getValue(), Word);
  if (const auto *CF = dyn_cast<ConstantFP>(C)) {
    Word = floatWord(CF->getValueAPF());
    return true;
  }
  // Zero, and undefined values of any type (for floating types, +0.0).
  if (isa<ConstantAggregateZero>(C) || isa<UndefValue>(C)) {
    Word = 0;
    return true;
  }
  if (const auto *V = dyn_cast<ConstantVector>(C))
    return commonElementWord(V, Word);
  if (const auto *D = dyn_cast<ConstantDataSequential>(C))
    return commonElementWord(D, Word);
  return false;
}

} // namespace pxc
