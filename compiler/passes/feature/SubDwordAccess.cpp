/*
 * Rebuilds loads of types with parts narrower than 32 bits out of accesses to a buffer of 32-bit
 * words. rewriteSubDwordUsers follows an address through its GEPs, adding up one byte offset from
 * the word base, and at each simple load hands that offset to loadSubDwordValue. That function
 * splits aggregates into members until it can load a value whole or cut a scalar out of its word,
 * and the result goes to the shared ValueReplacer. The arithmetic helpers fold as they build, so
 * constant or evenly scaled offsets need little or no run-time computation.
 */
#include "passes/feature/SubDwordAccess.h"

#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/InstructionSimplify.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

bool isConstantZero(const Value *V) {
  auto *C = dyn_cast<ConstantInt>(V);
  return C && C->isZero();
}

// I, or what the simplifier makes of it (I is then erased).
Value *simplified(Instruction *I) {
  if (Value *V = SimplifyInstruction(I, SimplifyQuery(I->getModule()->getDataLayout()))) {
    I->eraseFromParent();
    return V;
  }
  return I;
}

// Divisor at V's width, read as signed.
APInt divisorFor(const Value *V, const ConstantInt *Divisor) {
  // APInt arithmetic needs equal widths, so an i32 divisor of 4 becomes an i64 4 when V is 64 bits
  // wide.
  return Divisor->getValue().sextOrTrunc(V->getType()->getScalarSizeInBits());
}

ConstantInt *offsetConstant(Value *Offset, uint64_t Bytes) {
  return ConstantInt::get(cast<IntegerType>(Offset->getType()), Bytes);
}

// The word index list of Ctx's API for WordIndex.
SmallVector<Value *, 2> wordIndices(const SubDwordPackContext &Ctx, Value *WordIndex) {
  // With API_GLSL a leading zero steps through the base pointer and WordIndex then selects inside
  // the pointee; otherwise WordIndex steps over the base pointer directly.
  SmallVector<Value *, 2> Indices;
  if (Ctx.apiKind == API_GLSL)
    Indices.push_back(ConstantInt::get(Type::getInt32Ty(WordIndex->getContext()), 0));
  Indices.push_back(WordIndex);
  return Indices;
}

Value *wordIndexOf(Value *Offset, Instruction *InsertBefore) {
  // Exact division is tried first because it can remove the division: i * 4 + 8 becomes i + 2. An
  // offset of 6 has no exact quotient, so it is divided rounding down and gives word 1.
  auto *Four = ConstantInt::get(cast<IntegerType>(Offset->getType()), 4);
  if (Value *Exact = divideExactly(Offset, Four))
    return Exact;
  return createFoldedUDiv(Offset, Four, InsertBefore);
}

// V as a pointer of type Ty, cast before InsertBefore when needed.
Value *castPointerTo(Value *V, Type *Ty, Instruction *InsertBefore) {
  if (V->getType() == Ty)
    return V;
  // A constant pointer is cast as a constant expression, which adds no instruction.
  if (auto *C = dyn_cast<Constant>(V))
    return ConstantExpr::getPointerCast(C, Ty);
  return CastInst::CreatePointerCast(V, Ty, "", InsertBefore);
}

// Covers constant expressions as well as instructions, and removes one cast only.
Value *stripBitCast(Value *V) {
  if (auto *Cast = dyn_cast<BitCastOperator>(V))
    return Cast->getOperand(0);
  return V;
}

} // namespace

// One narrow member makes a whole aggregate count, so {i32, i8} is true. Other types, pointers
// among them, are false.
bool isSubDwordType(Type *T) {
  if (T->isIntegerTy() || T->isFloatingPointTy())
    return T->getPrimitiveSizeInBits().getFixedSize() < 32;
  if (auto *ST = dyn_cast<StructType>(T))
    return any_of(ST->elements(), [](Type *E) { return isSubDwordType(E); });
  if (auto *AT = dyn_cast<ArrayType>(T))
    return isSubDwordType(AT->getElementType());
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return isSubDwordType(VT->getElementType());
  return false;
}

// A and B must have the same integer type and be available at InsertBefore.
Value *createFoldedAdd(Value *A, Value *B, Instruction *InsertBefore) {
  if (isConstantZero(A))
    return B;
  if (isConstantZero(B))
    return A;
  return simplified(BinaryOperator::CreateAdd(A, B, "", InsertBefore));
}

Value *createFoldedMul(Value *A, Value *B, Instruction *InsertBefore) {
  if (isConstantZero(A))
    return A;
  if (isConstantZero(B))
    return B;
  return simplified(BinaryOperator::CreateMul(A, B, "", InsertBefore));
}

// True is a proof, false only means that none was found: (i * 2) * 2 is a multiple of 4, yet no
// single factor is, so the answer is false. A sum needs both operands divisible, a product just
// one.
bool isDivisibleBy(Value *V, ConstantInt *Divisor) {
  if (isConstantZero(V))
    return true;
  if (Divisor->isOne())
    return true;
  if (Divisor->isZero())
    return false;
  if (auto *C = dyn_cast<ConstantInt>(V))
    return C->getValue().srem(divisorFor(V, Divisor)) == 0;
  auto *BO = dyn_cast<BinaryOperator>(V);
  if (BO && BO->getOpcode() == Instruction::Add)
    return isDivisibleBy(BO->getOperand(0), Divisor) && isDivisibleBy(BO->getOperand(1), Divisor);
  if (BO && BO->getOpcode() == Instruction::Mul)
    return isDivisibleBy(BO->getOperand(0), Divisor) || isDivisibleBy(BO->getOperand(1), Divisor);
  return false;
}

// Returns null when no exact quotient can be shown, so callers need a fallback. Constants divide
// as signed values, -8 by 4 giving -2.
Value *divideExactly(Value *V, ConstantInt *Divisor) {
  if (isConstantZero(V) || Divisor->isOne())
    return V;
  if (Divisor->isZero())
    return nullptr;
  if (auto *C = dyn_cast<ConstantInt>(V)) {
    APInt D = divisorFor(V, Divisor);
    if (C->getValue().srem(D) != 0)
      return nullptr;
    return ConstantInt::get(C->getType(), C->getValue().sdiv(D));
  }
  auto *BO = dyn_cast<BinaryOperator>(V);
  if (BO && BO->getOpcode() == Instruction::Add) {
    Value *A = divideExactly(BO->getOperand(0), Divisor);
    Value *B = A ? divideExactly(BO->getOperand(1), Divisor) : nullptr;
    // New arithmetic is placed before the original operation, where its operands are available,
    // and so can be used wherever V could.
    return B ? createFoldedAdd(A, B, BO) : nullptr;
  }
  if (BO && BO->getOpcode() == Instruction::Mul) {
    if (Value *A = divideExactly(BO->getOperand(0), Divisor))
      return createFoldedMul(A, BO->getOperand(1), BO);
    if (Value *B = divideExactly(BO->getOperand(1), Divisor))
      return createFoldedMul(BO->getOperand(0), B, BO);
  }
  return nullptr;
}

// The division is unsigned. A 64-bit value and a power of two use a shift instead, 4 turning into
// a right shift by 2.
Value *createFoldedUDiv(Value *V, ConstantInt *Divisor, Instruction *InsertBefore) {
  auto *T = cast<IntegerType>(V->getType());
  uint32_t Low = static_cast<uint32_t>(Divisor->getZExtValue());
  Instruction *I;
  if (T->getBitWidth() == 64 && isPowerOf2_32(Low))
    I = BinaryOperator::CreateLShr(V, ConstantInt::get(T, Log2_32(Low)), "", InsertBefore);
  else
    I = BinaryOperator::CreateUDiv(V, ConstantInt::get(T, divisorFor(V, Divisor)), "",
                                   InsertBefore);
  return simplified(I);
}

Value *createGepOrSame(Value *Base, ArrayRef<Value *> Indices, const Twine &Name,
                       Instruction *InsertBefore) {
  // Only a single zero index may be dropped. The list 0, 0 reaches the same address but steps into
  // the pointee, so its result has another pointer type.
  if (Indices.size() == 1 && isConstantZero(Indices[0]))
    return Base;
  return GetElementPtrInst::Create(Base->getType()->getPointerElementType(), Base, Indices, Name,
                                   InsertBefore);
}

// Offset counts bytes from WordBase, and all new instructions go before InsertBefore. Replacer is
// only passed down the recursion here.
Value *loadSubDwordValue(const SubDwordPackContext &Ctx, Type *T, Value *WordBase, Value *Offset,
                         Instruction *InsertBefore, ValueReplacer &Replacer) {
  const DataLayout &DL = Ctx.dataLayout;
  unsigned AS = WordBase->getType()->getPointerAddressSpace();
  // An offset that respects this alignment is a multiple of 4, so the value starts on a word
  // boundary and one load reads it whole, even if it has narrow members.
  if (DL.getABITypeAlign(T) >= 4) {
    Value *Address = createGepOrSame(WordBase, wordIndices(Ctx, wordIndexOf(Offset, InsertBefore)),
                                     "", InsertBefore);
    Value *Ptr = castPointerTo(stripBitCast(Address), T->getPointerTo(AS), InsertBefore);
    return new LoadInst(T, Ptr, "", InsertBefore);
  }
  if (auto *ST = dyn_cast<StructType>(T)) {
    // Offsets come from the layout, so padding is respected: with i16 aligned to 2, the members of
    // {i8, i16} are read at 0 and 2. An empty struct gives undef.
    const StructLayout *Layout = DL.getStructLayout(ST);
    Value *Result = UndefValue::get(T);
    for (unsigned I = 0; I < ST->getNumElements(); ++I) {
      Value *At = createFoldedAdd(Offset, offsetConstant(Offset, Layout->getElementOffset(I)),
                                  InsertBefore);
      Value *Member =
          loadSubDwordValue(Ctx, ST->getElementType(I), WordBase, At, InsertBefore, Replacer);
      Result = InsertValueInst::Create(Result, Member, {I}, "", InsertBefore);
    }
    return Result;
  }
  if (auto *AT = dyn_cast<ArrayType>(T)) {
    uint64_t Count = AT->getNumElements();
    // The test on Count avoids dividing by zero for an empty array, which then yields undef. For
    // [3 x i16] the stride is 6 / 3 = 2 bytes.
    uint64_t Stride = Count ? DL.getTypeAllocSize(AT).getFixedSize() / Count : 0;
    Value *Result = UndefValue::get(T);
    for (unsigned I = 0; I < Count; ++I) {
      Value *At = createFoldedAdd(Offset, offsetConstant(Offset, I * Stride), InsertBefore);
      Value *Element =
          loadSubDwordValue(Ctx, AT->getElementType(), WordBase, At, InsertBefore, Replacer);
      Result = InsertValueInst::Create(Result, Element, {I}, "", InsertBefore);
    }
    return Result;
  }
  if (auto *VT = dyn_cast<FixedVectorType>(T)) {
    // Elements are taken to lie one allocation size apart, so those of <3 x half> are read at 0, 2
    // and 4.
    uint64_t Stride = DL.getTypeAllocSize(VT->getElementType()).getFixedSize();
    Value *Result = UndefValue::get(T);
    for (unsigned I = 0; I < VT->getNumElements(); ++I) {
      Value *At = createFoldedAdd(Offset, offsetConstant(Offset, I * Stride), InsertBefore);
      Value *Element =
          loadSubDwordValue(Ctx, VT->getElementType(), WordBase, At, InsertBefore, Replacer);
      Result = InsertElementInst::Create(Result, Element,
                                         ConstantInt::get(Type::getInt32Ty(T->getContext()), I), "",
                                         InsertBefore);
    }
    return Result;
  }

  // A scalar narrower than a word: its word, shifted and truncated.
  LLVMContext &C = T->getContext();
  // An i16 at offset 6 is read from word 1: the byte in the word is 6 % 4 = 2, the shift is 16,
  // and the truncation keeps the upper half. The scalar must lie inside one word, since only one
  // is loaded.
  Type *I32 = Type::getInt32Ty(C);
  Value *Address = createGepOrSame(WordBase, wordIndices(Ctx, wordIndexOf(Offset, InsertBefore)),
                                   "", InsertBefore);
  Value *WordPtr = castPointerTo(Address, I32->getPointerTo(AS), InsertBefore);
  Value *Word = new LoadInst(I32, WordPtr, "", InsertBefore);
  auto *OffsetTy = cast<IntegerType>(Offset->getType());
  Value *Byte;
  // A provably aligned offset needs no remainder, and the shift then disappears as well.
  if (isDivisibleBy(Offset, ConstantInt::get(OffsetTy, 4)))
    Byte = ConstantInt::get(OffsetTy, 0);
  else if (OffsetTy->getBitWidth() == 64)
    Byte = simplified(
        BinaryOperator::CreateAnd(Offset, ConstantInt::get(OffsetTy, 3), "", InsertBefore));
  else
    Byte = simplified(
        BinaryOperator::CreateURem(Offset, ConstantInt::get(OffsetTy, 4), "", InsertBefore));
  Value *Shift = createFoldedMul(Byte, ConstantInt::get(OffsetTy, 8), InsertBefore);
  // The shift amount must have the word's type. It is at most 3 * 8 = 24, so narrowing from 64
  // bits loses nothing.
  if (auto *C = dyn_cast<Constant>(Shift))
    Shift = ConstantExpr::getIntegerCast(C, I32, false);
  else if (Shift->getType() != I32)
    Shift = CastInst::CreateIntegerCast(Shift, I32, false, "", InsertBefore);
  if (!isConstantZero(Shift))
    Word = BinaryOperator::CreateLShr(Word, Shift, "", InsertBefore);
  uint64_t Bytes = DL.getTypeAllocSize(T).getFixedSize();
  // For i1 the allocation size is one byte, so Narrow is i8 and a second truncation follows.
  Type *Narrow = IntegerType::get(C, unsigned(8 * Bytes));
  Value *V = new TruncInst(Word, Narrow, "", InsertBefore);
  // A bool takes its byte's low bit; a half its 16 bits.
  if (T->isIntegerTy() && T != Narrow)
    V = new TruncInst(V, T, "", InsertBefore);
  else if (T != Narrow)
    V = new BitCastInst(V, T, "", InsertBefore);
  return V;
}

// V must be a GEP or a load, and Offset is the byte distance from WordBase to V's pointer operand.
// Offset is passed by value, so each user of a GEP starts from the same position.
void rewriteSubDwordUsers(const SubDwordPackContext &Ctx, Value *V, Value *WordBase, Value *Offset,
                          ValueReplacer &Replacer) {
  auto *GEP = dyn_cast<GetElementPtrInst>(V);
  if (!GEP) {
    auto *Load = cast<LoadInst>(V);
    // The replacement is built right before the old load, so it keeps its order relative to other
    // memory operations.
    Replacer.add(Load, loadSubDwordValue(Ctx, Load->getType(), WordBase, Offset, Load, Replacer));
    return;
  }
  const DataLayout &DL = Ctx.dataLayout;
  auto *OffsetTy = cast<IntegerType>(Offset->getType());
  // Each index adds its share in bytes. For {i32, [4 x i16]} with indices 0, 1, i, the first adds
  // nothing, the second adds the member offset 4 and the last adds i * 2.
  for (gep_type_iterator It = gep_type_begin(GEP), End = gep_type_end(GEP); It != End; ++It) {
    Value *Index = It.getOperand();
    if (isConstantZero(Index))
      continue;
    if (StructType *ST = It.getStructTypeOrNull()) {
      uint64_t Member = DL.getStructLayout(ST)->getElementOffset(
          unsigned(cast<ConstantInt>(Index)->getZExtValue()));
      Offset = createFoldedAdd(Offset, ConstantInt::get(OffsetTy, Member), GEP);
      continue;
    }
    // GEP indices are signed, so a narrower one is sign-extended and negative steps stay negative.
    Value *Wide = Index->getType() == OffsetTy
                      ? Index
                      : CastInst::CreateIntegerCast(Index, OffsetTy, true, "", GEP);
    uint64_t Size = DL.getTypeAllocSize(It.getIndexedType()).getFixedSize();
    Offset =
        createFoldedAdd(Offset, createFoldedMul(Wide, ConstantInt::get(OffsetTy, Size), GEP), GEP);
  }
  // The list is a copy because replacing uses of GEP below changes its user list.
  SmallVector<User *, 8> Users(GEP->users());
  for (User *U : Users) {
    auto *Load = dyn_cast<LoadInst>(U);
    // Volatile and atomic loads are not split into word reads; they fall through and keep their
    // own form on a new address.
    if (isa<GetElementPtrInst>(U) || (Load && Load->isSimple())) {
      rewriteSubDwordUsers(Ctx, U, WordBase, Offset, Replacer);
      continue;
    }
    // Anything else reads the same bytes through a plain byte address.
    auto *I = cast<Instruction>(U);
    unsigned AS = WordBase->getType()->getPointerAddressSpace();
    Type *I8 = Type::getInt8Ty(I->getContext());
    Value *Bytes = castPointerTo(WordBase, I8->getPointerTo(AS), I);
    Value *At = GetElementPtrInst::Create(I8, Bytes, {Offset}, "", I);
    // The byte address is cast back to GEP's type, so the user itself needs no change beyond this
    // operand.
    I->replaceUsesOfWith(GEP, castPointerTo(At, GEP->getType(), I));
  }
}

} // namespace pxc
