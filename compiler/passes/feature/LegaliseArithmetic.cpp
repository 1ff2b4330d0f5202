//===- LegaliseArithmetic.cpp - Odd-width integer arithmetic on vectors ---===//
#include "passes/feature/TypeLegaliser.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Rebuilds integer arithmetic of unsupported widths on vectors of smaller elements, with element 0
// holding the lowest bits. The dispatcher first gets both operands in legal form, then picks a
// strategy by opcode: ripple a carry or borrow, move bits between elements for logical shifts,
// work element by element for bitwise operators, or compute in i64 for the rest. New instructions
// go in front of the original, which is neither erased nor replaced here; the new value is
// returned, and null means the operands could not be rebuilt.
unsigned elementCount(Value *V) { return cast<FixedVectorType>(V->getType())->getNumElements(); }

Type *elementType(Value *V) { return cast<FixedVectorType>(V->getType())->getElementType(); }

Value *element(IRBuilderBase &B, Value *V, unsigned I) {
  return B.CreateExtractElement(V, B.getInt64(I));
}

// An element index computed in the element type, taken to 64 bits.
Value *elementAt(IRBuilderBase &B, Value *V, Value *Index) {
  return B.CreateExtractElement(V, B.CreateZExtOrTrunc(Index, B.getInt64Ty()));
}

} // namespace

Value *TypeLegaliser::legaliseArithmetic(BinaryOperator *Op) {
  // The legal form of a vector joins its lanes into one number: lane-wise
  // arithmetic has no rule on it.
  if (Op->getType()->isVectorTy())
    return fail(Op, "cannot rebuild vector arithmetic of an illegal width");
  Value *A = legaliseValue(Op->getOperand(0));
  // The second operand is left untouched when the first has already failed, and either failure
  // ends in the null return below.
  Value *C = A ? legaliseValue(Op->getOperand(1)) : nullptr;
  if (!C)
    return nullptr;
  IRBuilder<> B(Op);
  switch (Op->getOpcode()) {
  case Instruction::Add:
    return legaliseAdd(B, A, C);
  case Instruction::Sub:
    return legaliseSub(B, A, C);
  case Instruction::Shl:
    return legaliseShl(B, A, C);
  case Instruction::LShr:
    return legaliseLShr(B, A, C);
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
    return legaliseElementwise(B, Op, A, C);
  default:
    return legaliseThroughI64(B, Op, A, C);
  }
}

// Ripples a carry from element 0 upwards. Overflow shows as a sum that wrapped below X, so no
// wider type is needed.
Value *TypeLegaliser::legaliseAdd(IRBuilderBase &B, Value *A, Value *C) {
  unsigned N = elementCount(A);
  Type *E = elementType(A);
  Value *R = UndefValue::get(A->getType());
  Value *Carry = nullptr;
  for (unsigned I = 0; I < N; ++I) {
    Value *X = element(B, A, I), *Y = element(B, C, I);
    Value *S = B.CreateAdd(X, Y);
    if (Carry)
      S = B.CreateAdd(S, B.CreateZExt(Carry, E));
    // The top element's carry is dropped, which gives the wrap-around of the original width.
    if (I + 1 < N) {
      Value *Below = B.CreateICmpULT(S, X);
      if (Carry) {
        // With a carry coming in, a sum equal to X has wrapped too: in i8, 5 + 255 + 1 gives 5.
        // Without one, 5 + 0 also gives 5 but carries nothing, hence the select on the incoming
        // carry.
        Value *AtMost = B.CreateICmpULE(S, X);
        Carry = B.CreateSelect(Carry, AtMost, Below);
      } else {
        Carry = Below;
      }
    }
    R = B.CreateInsertElement(R, S, B.getInt64(I), I + 1 == N ? "legaliseAdd" : "");
  }
  return R;
}

Value *TypeLegaliser::legaliseSub(IRBuilderBase &B, Value *A, Value *C) {
  unsigned N = elementCount(A);
  Type *E = elementType(A);
  Value *R = UndefValue::get(A->getType());
  Value *Borrow = nullptr;
  for (unsigned I = 0; I < N; ++I) {
    Value *X = element(B, A, I), *Y = element(B, C, I);
    // The outgoing borrow is found from X and Y alone and kept apart, because the difference below
    // still needs the incoming one. With a borrow coming in, equal elements borrow again: in i8, 3
    // - 3 - 1 gives 255.
    Value *Next = nullptr;
    if (I + 1 < N) {
      Value *Below = B.CreateICmpULT(X, Y);
      Next = Borrow ? B.CreateSelect(Borrow, B.CreateICmpULE(X, Y), Below) : Below;
    }
    Value *D = B.CreateSub(X, Y);
    if (Borrow)
      D = B.CreateSub(D, B.CreateZExt(Borrow, E));
    Borrow = Next;
    R = B.CreateInsertElement(R, D, B.getInt64(I), I + 1 == N ? "legaliseSub" : "");
  }
  return R;
}

// Splits the amount into Q whole elements and Rem bits. For three i16 elements shifted by 20, Q is
// 1 and Rem is 4, so element 2 becomes A[1] << 4 | A[0] >> 12.
Value *TypeLegaliser::legaliseShl(IRBuilderBase &B, Value *A, Value *C) {
  unsigned N = elementCount(A);
  Type *E = elementType(A);
  // Only the lowest element of the amount is read, so the whole amount must fit in it.
  Value *S = element(B, C, 0);
  Constant *W = ConstantInt::get(E, E->getIntegerBitWidth());
  Value *Q = B.CreateUDiv(S, W), *Rem = B.CreateURem(S, W);
  Value *NonZero = B.CreateICmpNE(Rem, ConstantInt::get(E, 0));
  Constant *Z = ConstantInt::get(E, 0);
  Value *R = UndefValue::get(A->getType());
  for (unsigned I = 0; I < N; ++I) {
    Constant *Ic = ConstantInt::get(E, I), *I1 = ConstantInt::get(E, uint64_t(I) - 1);
    Value *LoIndex = B.CreateSub(I1, Q), *HiIndex = B.CreateSub(Ic, Q);
    Value *Lo = elementAt(B, A, LoIndex), *Hi = elementAt(B, A, HiIndex);
    Value *HiIn = B.CreateICmpUGE(Ic, Q), *LoIn = B.CreateICmpUGT(Ic, Q);
    Hi = B.CreateSelect(HiIn, Hi, Z);
    Lo = B.CreateSelect(LoIn, Lo, Z);
    Value *Shifted = B.CreateShl(Hi, Rem);
    Value *Carried = B.CreateLShr(Lo, B.CreateSub(W, Rem));
    // When Rem is 0 the carried part was shifted by the full element width, which is poison, so
    // the select must discard it.
    Value *V = B.CreateOr(Shifted, B.CreateSelect(NonZero, Carried, Z));
    R = B.CreateInsertElement(R, V, Ic, I + 1 == N ? "legaliseShl" : "");
  }
  return R;
}

// Mirror of legaliseShl, pulling bits down from higher elements. Three i16 elements shifted by 20
// give element 0 as A[1] >> 4 | A[2] << 12, while element 2 would read index 3 and becomes zero.
Value *TypeLegaliser::legaliseLShr(IRBuilderBase &B, Value *A, Value *C) {
  unsigned N = elementCount(A);
  Type *E = elementType(A);
  Value *S = element(B, C, 0);
  Constant *W = ConstantInt::get(E, E->getIntegerBitWidth());
  Value *Q = B.CreateUDiv(S, W), *Rem = B.CreateURem(S, W);
  Value *NonZero = B.CreateICmpNE(Rem, ConstantInt::get(E, 0));
  Constant *Z = ConstantInt::get(E, 0), *Nc = ConstantInt::get(E, N);
  Value *R = UndefValue::get(A->getType());
  for (unsigned I = 0; I < N; ++I) {
    Constant *Ic = ConstantInt::get(E, I), *I1 = ConstantInt::get(E, I + 1);
    Value *CurIndex = B.CreateAdd(Ic, Q), *NextIndex = B.CreateAdd(I1, Q);
    Value *Cur = elementAt(B, A, CurIndex), *Next = elementAt(B, A, NextIndex);
    Value *CurIn = B.CreateICmpULT(CurIndex, Nc), *NextIn = B.CreateICmpULT(NextIndex, Nc);
    Cur = B.CreateSelect(CurIn, Cur, Z);
    Next = B.CreateSelect(NextIn, Next, Z);
    Value *Shifted = B.CreateLShr(Cur, Rem);
    Value *Carried = B.CreateShl(Next, B.CreateSub(W, Rem));
    Value *V = B.CreateOr(Shifted, B.CreateSelect(NonZero, Carried, Z));
    R = B.CreateInsertElement(R, V, Ic, I + 1 == N ? "legaliseLShr" : "");
  }
  return R;
}

// Bitwise operators pass nothing between elements, so one loop serves all three with the opcode
// taken from Op.
Value *TypeLegaliser::legaliseElementwise(IRBuilderBase &B, BinaryOperator *Op, Value *A,
                                          Value *C) {
  unsigned N = elementCount(A);
  Value *R = UndefValue::get(A->getType());
  for (unsigned I = 0; I < N; ++I) {
    Value *V = B.CreateBinOp(Op->getOpcode(), element(B, A, I), element(B, C, I));
    R = B.CreateInsertElement(R, V, B.getInt64(I), I + 1 == N ? "legaliseBinOp" : "");
  }
  return R;
}

// Products, divisions, remainders and arithmetic shifts do not work element
// by element: they are computed on i64, with the operands extended as the
// operator needs, and the low bits taken back.
Value *TypeLegaliser::legaliseThroughI64(IRBuilderBase &B, BinaryOperator *Op, Value *A, Value *C) {
  unsigned Bits = getTotalSizeInBits(Op->getType());
  if (Bits > 64)
    return fail(Op, "cannot rebuild a " + Twine(Op->getOpcodeName()) + " wider than 64 bits");
  unsigned Opcode = Op->getOpcode();
  // These operators depend on the sign: an i24 holding 0xFFFFFE must enter i64 as -2 for sdiv by 2
  // to give -1. The low bits of a product are the same under either extension.
  bool Signed =
      Opcode == Instruction::SDiv || Opcode == Instruction::SRem || Opcode == Instruction::AShr;
  Value *X = toI64(B, A, Bits, Signed);
  // A shift amount is unsigned, so ashr sign-extends only the value being shifted.
  Value *Y = toI64(B, C, Bits, Signed && Opcode != Instruction::AShr);
  Value *Wide = B.CreateBinOp(Instruction::BinaryOps(Opcode), X, Y);
  // The builder still points at the original instruction, so the conversion back lands after the
  // wide result it reads.
  Value *R = legaliseReinterpret(Wide, A->getType(), &*B.GetInsertPoint());
  R->setName("legaliseBinOp");
  return R;
}

} // namespace pxc
