//===- TargetIntrinsicFolds.cpp - Target intrinsics on constants ----------===//
#include "passes/feature/TargetIntrinsicFolds.h"

#include "target/Utils/MetadataUtils.h"

#include "ZYTHostSemantics.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/APInt.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// An integer constant of T; for a pointer type, the integer converted.
Constant *integerOfType(Type *T, const APInt &V) {
  // A pointer result keeps the full width of V and is converted by a constant expression.
  if (auto *Ptr = dyn_cast<PointerType>(T))
    return ConstantExpr::getIntToPtr(ConstantInt::get(T->getContext(), V), Ptr);
  auto *IntTy = cast<IntegerType>(T->getScalarType());
  // An all-ones i64 becomes an all-ones i32 here, so the "nothing found" answer survives the
  // narrowing.
  return ConstantInt::get(IntTy, V.zextOrTrunc(IntTy->getBitWidth()));
}

// Like lends its bit width to V; its value is not read.
Constant *integerOfType(Type *T, const APInt &Like, uint64_t V) {
  return integerOfType(T, APInt(Like.getBitWidth(), V));
}

Constant *foldScalarIntrinsic(ZYTIntrinsic ID, Type *ResultTy, Constant *Operand) {
  // rsqrt is handled first because it needs a floating-point constant, while the other three need
  // an integer one.
  if (ID == ZYTIntrinsic::rsqrt) {
    auto *FP = dyn_cast<ConstantFP>(Operand);
    return FP ? foldReciprocalSquareRoot(ResultTy, FP->getValueAPF()) : nullptr;
  }
  auto *Int = dyn_cast<ConstantInt>(Operand);
  if (!Int || !ResultTy->isIntOrPtrTy())
    return nullptr;
  switch (ID) {
  case ZYTIntrinsic::ctlzs:
    return foldCountLeadingSignBits(ResultTy, Int->getValue());
  case ZYTIntrinsic::flsb:
    return foldFindLowestSetBit(ResultTy, Int->getValue());
  case ZYTIntrinsic::ftb:
    // foldFindTopBit takes its result type from the operand, so a call whose two types differ is
    // left unfolded.
    return ResultTy == Int->getType() ? foldFindTopBit(Int) : nullptr;
  default:
    return nullptr;
  }
}

} // namespace

// Complementing a negative value turns its leading ones into zeros, so one count serves both
// signs. For i32, -8 becomes 7 and gives 29, just as 7 does. Both 0 and -1 end up as 0 and give
// all ones.
Constant *foldCountLeadingSignBits(Type *T, const APInt &V) {
  APInt U = V.isNegative() ? ~V : V;
  if (U.isZero())
    return integerOfType(T, APInt::getAllOnes(V.getBitWidth()));
  return integerOfType(T, V, U.countLeadingZeros());
}

Constant *foldFindLowestSetBit(Type *T, const APInt &V) {
  // countTrailingZeros of 0 is the width, as the shader core answers.
  return integerOfType(T, V, V.countTrailingZeros());
}

Constant *foldFindTopBit(const ConstantInt *C) {
  const APInt &V = C->getValue();
  // Zero has no active bits, so the subtraction below would wrap; it gets all ones instead. For
  // 40, which has 6 active bits, the result is 5.
  if (V.isZero())
    return integerOfType(C->getType(), APInt::getAllOnes(V.getBitWidth()));
  return integerOfType(C->getType(), V, V.getActiveBits() - 1);
}

// Folds when the result type and the format of V agree; a mixed pair, such as a float result from
// a double, gives null.
Constant *foldReciprocalSquareRoot(Type *T, const APFloat &V) {
  if (T->isFloatTy() && &V.getSemantics() == &APFloat::IEEEsingle())
    return ConstantFP::get(T, zythost::rsqrt(V.convertToFloat()));
  if (T->isDoubleTy() && &V.getSemantics() == &APFloat::IEEEdouble())
    return ConstantFP::get(T, zythost::rsqrt(V.convertToDouble()));
  if (T->isHalfTy() && &V.getSemantics() == &APFloat::IEEEhalf()) {
    // The half passes through as its 16 raw bits in both directions, so no conversion can round
    // it.
    auto Bits = static_cast<uint16_t>(V.bitcastToAPInt().getZExtValue());
    zythost::Half R = zythost::rsqrt(zythost::Half::fromBits(Bits));
    return ConstantFP::get(T->getContext(), APFloat(APFloat::IEEEhalf(), APInt(16, R.Bits)));
  }
  return nullptr;
}

Constant *foldTargetIntrinsic(ZYTIntrinsic ID, Type *ResultTy, Constant *Operand) {
  auto *VecTy = dyn_cast<FixedVectorType>(ResultTy);
  if (!VecTy)
    return foldScalarIntrinsic(ID, ResultTy, Operand);
  auto *OperandTy = dyn_cast<FixedVectorType>(Operand->getType());
  if (!OperandTy || OperandTy->getNumElements() != VecTy->getNumElements())
    return nullptr;
  SmallVector<Constant *, 4> Lanes;
  for (unsigned I = 0; I < VecTy->getNumElements(); ++I) {
    Constant *Element = Operand->getAggregateElement(I);
    // One lane that is missing, undef or of the wrong kind gives up the whole vector; no partly
    // folded result is returned.
    Constant *Lane = Element ? foldScalarIntrinsic(ID, VecTy->getElementType(), Element) : nullptr;
    if (!Lane)
      return nullptr;
    Lanes.push_back(Lane);
  }
  return ConstantVector::get(Lanes);
}

// The offset counts elements of the pointee type, not bytes: 3 on an i32 pointer moves 12 bytes.
// Negative offsets keep their sign in the i32 index.
GetElementPtrInst *createOffsetGep(Value *Base, int32_t Offset, Instruction *InsertBefore) {
  Type *I32 = Type::getInt32Ty(Base->getContext());
  auto *GEP =
      GetElementPtrInst::Create(Base->getType()->getScalarType()->getPointerElementType(), Base,
                                {ConstantInt::get(I32, Offset)}, "Offset", InsertBefore);
  copyInstructionMetadata(InsertBefore, GEP);
  return GEP;
}

} // namespace pxc
