//===- LegaliseCasts.cpp - Odd-width casts, bitcasts and calls ------------===//
#include "passes/feature/TypeLegaliser.h"

#include "target/Utils/NameUtils.h"

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr StringLiteral BallotName("::VEM::subgroupBallot");
constexpr StringLiteral LegalisedBallotName("::VEM::subgroupBallotLegalised");

// The legal form of a value that may already be legal.
Type *legalOf(Type *T) { return isLegalType(T) ? T : getLegalType(T); }

} // namespace

// zext and trunc keep or drop low bits; sext, the floating-point
// conversions and the pointer casts go through i64, so signs and values
// survive.
Value *TypeLegaliser::legaliseCast(CastInst *Cast) {
  Value *S = Cast->getOperand(0);
  if (!isLegalType(S->getType()) && !(S = legaliseValue(S)))
    return nullptr;
  Type *SrcTy = Cast->getSrcTy();
  Type *T = legalOf(Cast->getType());
  IRBuilder<> B(Cast);
  unsigned Opcode = Cast->getOpcode();
  // A legal scalar inside the first element is truncated out of it; a
  // narrower vector form (i96 to i24) is a reinterpretation like any other.
  if (Opcode == Instruction::Trunc && S->getType()->isVectorTy() && !T->isVectorTy() &&
      getTotalSizeInBits(T) < S->getType()->getScalarSizeInBits())
    return B.CreateTrunc(B.CreateExtractElement(S, B.getInt64(0)), T, "legaliseCast");
  if (Opcode == Instruction::ZExt || Opcode == Instruction::Trunc)
    return legaliseReinterpret(S, T, Cast);

  if (SrcTy->isVectorTy() || Cast->getType()->isVectorTy())
    return fail(Cast, "cannot rebuild a vector " + Twine(Cast->getOpcodeName()));
  unsigned SrcBits = SrcTy->getScalarSizeInBits();
  unsigned DestBits = Cast->getType()->getScalarSizeInBits();
  if ((!isLegalType(SrcTy) && SrcBits > 64) || (!isLegalType(Cast->getType()) && DestBits > 64))
    return fail(Cast, "cannot rebuild a " + Twine(Cast->getOpcodeName()) + " wider than 64 bits");
  Value *R = nullptr;
  switch (Opcode) {
  case Instruction::SExt:
    R = toI64(B, S, SrcBits, true);
    break;
  case Instruction::SIToFP:
  case Instruction::UIToFP:
    R = B.CreateCast(Instruction::CastOps(Opcode),
                     toI64(B, S, SrcBits, Opcode == Instruction::SIToFP), T);
    break;
  case Instruction::FPToSI:
  case Instruction::FPToUI:
    R = B.CreateCast(Instruction::CastOps(Opcode), S, B.getInt64Ty());
    break;
  case Instruction::PtrToInt:
    R = B.CreatePtrToInt(S, B.getInt64Ty());
    break;
  case Instruction::IntToPtr:
    R = B.CreateIntToPtr(toI64(B, S, SrcBits, false), T);
    break;
  default:
    return fail(Cast, "cannot rebuild a " + Twine(Cast->getOpcodeName()));
  }
  R = legaliseReinterpret(R, T, Cast);
  if (R->getName().empty() && isa<Instruction>(R))
    R->setName("legaliseCast");
  return R;
}

Value *TypeLegaliser::legaliseBitcastInst(BitCastInst *Cast) {
  IRBuilder<> B(Cast);
  Value *S = Cast->getOperand(0);
  if (Cast->getType()->isPointerTy()) {
    // A pointer cast of an illegal pointer to a legal one starts from the
    // legal form of the operand; else the old operand becomes a pointer to
    // the legal pointee.
    if (!isLegalType(S->getType()) && !(S = legaliseValue(S)))
      return nullptr;
    return B.CreateBitCast(S, legalOf(Cast->getType()), "legalisePtrBitCast");
  }
  if (!isLegalType(S->getType()) && !(S = legaliseValue(S)))
    return nullptr;
  return B.CreateBitCast(S, legalOf(Cast->getType()), "legaliseBitcast");
}

Value *TypeLegaliser::legaliseCall(CallInst *Call) {
  Function *Callee = Call->getCalledFunction();
  if (!Callee)
    return fail(Call, "meets a call through a pointer with an illegal type");
  switch (Callee->getIntrinsicID()) {
  case Intrinsic::ctpop:
  case Intrinsic::ctlz:
  case Intrinsic::cttz:
    return legaliseBitCount(Call, Callee->getIntrinsicID());
  default:
    break;
  }
  // Only the ballot has a form with a legal result; other calls keep their
  // illegal result for the writer to report, and their users read its bits.
  if (isLegalType(Call->getType()))
    return Call;
  if (demangleBuiltinName(Callee->getName()) != BallotName)
    return reinterpretUnruled(Call);
  FunctionType *OldTy = Callee->getFunctionType();
  auto *NewTy = FunctionType::get(getLegalType(Call->getType()), OldTy->params(), false);
  Module &M = *Callee->getParent();
  FunctionCallee Legalised = M.getOrInsertFunction(
      mangleNameForFunctionType(LegalisedBallotName, NewTy), NewTy, Callee->getAttributes());
  SmallVector<Value *, 4> Args(Call->args());
  IRBuilder<> B(Call);
  CallInst *New = B.CreateCall(Legalised, Args, "legalizeCall");
  Eraser.insert(Call);
  return New;
}

// Counts element by element: ctpop sums them; ctlz counts from the least
// significant element up, adding a whole element for each zero one above;
// cttz the other way round.
Value *TypeLegaliser::legaliseBitCount(CallInst *Call, Intrinsic::ID ID) {
  Value *A = legaliseValue(Call->getArgOperand(0));
  if (!A)
    return nullptr;
  auto *VecTy = cast<FixedVectorType>(A->getType());
  Type *E = VecTy->getElementType();
  unsigned N = VecTy->getNumElements();
  IRBuilder<> B(Call);
  Function *Count = Intrinsic::getDeclaration(Call->getModule(), ID, {E});
  Constant *Zero = ConstantInt::get(E, 0);
  Value *Acc = Zero;
  if (ID == Intrinsic::ctpop) {
    for (unsigned I = 0; I < N; ++I) {
      Value *Bits = B.CreateCall(Count, {B.CreateExtractElement(A, B.getInt64(I))});
      Acc = B.CreateAdd(Acc, Bits, I + 1 == N ? "legaliseCtpop" : "");
    }
  } else {
    bool Leading = ID == Intrinsic::ctlz;
    Constant *Width = ConstantInt::get(E, E->getIntegerBitWidth());
    for (unsigned Step = 0; Step < N; ++Step) {
      unsigned I = Leading ? Step : N - 1 - Step;
      Value *X = B.CreateExtractElement(A, B.getInt64(I));
      Value *Z = B.CreateCall(Count, {X, B.getTrue()});
      Value *IsZero = B.CreateICmpEQ(X, Zero);
      Value *More = B.CreateAdd(Acc, Width);
      Acc = B.CreateSelect(IsZero, More, Z,
                           Step + 1 == N ? (Leading ? "legaliseCtlz" : "legaliseCttz") : "");
    }
  }
  return legaliseReinterpret(Acc, legalOf(Call->getType()), Call);
}

} // namespace pxc
