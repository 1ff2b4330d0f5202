//===- TypeLegaliser.cpp - Integers of odd widths as vectors of legal ones ===//
#include "passes/feature/TypeLegaliser.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

#include <numeric>

using namespace llvm;

namespace pxc {

namespace {

// Peels pointer and vector layers in any order, so a pointer to a vector of i128 yields i128.
// Structs and arrays are not entered.
Type *strippedType(Type *T) {
  while (true) {
    if (auto *Ptr = dyn_cast<PointerType>(T))
      T = Ptr->getPointerElementType();
    else if (auto *Vec = dyn_cast<VectorType>(T))
      T = Vec->getElementType();
    else
      return T;
  }
}

unsigned elementCount(Type *T) {
  auto *Vec = dyn_cast<FixedVectorType>(T);
  return Vec ? Vec->getNumElements() : 1;
}

} // namespace

bool isLegalType(Type *T) {
  auto *Int = dyn_cast<IntegerType>(strippedType(T));
  if (!Int)
    return true;
  switch (Int->getBitWidth()) {
  case 32:
  case 1:
  case 8:
  case 16:
  case 64:
  case 33:
    return true;
  default:
    return false;
  }
}

unsigned getTotalSizeInBits(Type *T) {
  if (auto *Vec = dyn_cast<FixedVectorType>(T))
    return Vec->getElementType()->getScalarSizeInBits() * Vec->getNumElements();
  if (T->isPointerTy())
    return 0;
  return T->getScalarSizeInBits();
}

Type *getLegalType(Type *T) {
  if (auto *Ptr = dyn_cast<PointerType>(T))
    return getLegalType(Ptr->getPointerElementType())->getPointerTo(Ptr->getAddressSpace());
  if (isLegalType(T))
    return T;
  unsigned Size = getTotalSizeInBits(T);
  // The widest element that divides the size is taken: i128 becomes <4 x i32>, i48 becomes <3 x
  // i16> and i24 becomes <3 x i8>. A vector is flattened the same way, <2 x i128> to <8 x i32>.
  unsigned Width = Size % 32 == 0 ? 32 : Size % 16 == 0 ? 16 : 8;
  return FixedVectorType::get(IntegerType::get(T->getContext(), Width), Size / Width);
}

Value *legaliseReinterpret(Value *V, Type *T, Instruction *InsertBefore) {
  if (V->getType() == T)
    return V;
  IRBuilder<> B(InsertBefore);
  unsigned A = V->getType()->getScalarSizeInBits();
  unsigned Bw = T->isPtrOrPtrVectorTy() ? 0 : T->getScalarSizeInBits();
  // Both types are cut into units of G bits, the greatest common divisor of their element widths:
  // N units in V and L in T. From <3 x i16> to i64, G is 16, N is 3 and L is 4.
  unsigned G = Bw == 0 ? A : std::gcd(A, Bw);
  unsigned N = G ? getTotalSizeInBits(V->getType()) / G : 0;
  unsigned L = G ? getTotalSizeInBits(T) / G : 0;
  Type *Unit = B.getIntNTy(G);
  Value *X = B.CreateBitCast(V, N > 1 ? FixedVectorType::get(Unit, N) : Unit);
  Value *Y = X;
  if (N == 1 && L > 1) {
    Y = B.CreateInsertElement(Constant::getNullValue(FixedVectorType::get(Unit, L)), X,
                              B.getInt64(0));
  } else if (N > 1 && L == 1) {
    Y = B.CreateExtractElement(X, B.getInt64(0));
  } else if (N > 1 && L != N) {
    // Mask index N picks the first element of Fill. When widening, that is a zero: going from
    // three units to four uses the mask 0, 1, 2, 3. When narrowing, no index reaches Fill, so it
    // may be undefined.
    Constant *Fill =
        N * G > L * G ? UndefValue::get(X->getType()) : Constant::getNullValue(X->getType());
    SmallVector<int, 16> Mask;
    for (unsigned K = 0; K < L; ++K)
      Mask.push_back(int(K < N ? K : N));
    Y = B.CreateShuffleVector(X, Fill, Mask, "legaliseBitcastShuffle");
  }
  return B.CreateBitCast(Y, T, "legaliseBitcast");
}

TypeLegaliser::TypeLegaliser(Function &F) : F(F) {}

Value *TypeLegaliser::fail(Value *V, const Twine &Why) {
  reportCompileError(F.getContext(),
                     "Internal error: type legalisation of " + F.getName() + " " + Why + ".");
  return nullptr;
}

Value *TypeLegaliser::legaliseValue(Value *V) {
  auto Found = Map.find(V);
  if (Found != Map.end())
    return Found->second;
  Value *R = rebuild(V);
  // A phi on the way recorded V already: keep that one and drop the copy.
  auto Recorded = Map.find(V);
  // Take a phi p and an add q that use each other: rebuilding q visits p, which visits q again and
  // records a first copy. The copy now in R is surplus, because the new phi already refers to the
  // recorded one.
  if (Recorded != Map.end()) {
    if (R && R != Recorded->second && isa<Instruction>(R))
      Eraser.insert(R);
    return Recorded->second;
  }
  if (!R)
    return nullptr;
  // The types match for a root such as a compare giving i1, whose users move over at once. A value
  // of illegal type changes its type, so its users have to be rebuilt and find the replacement
  // through Map.
  if (R != V && !R->getType()->isVoidTy() && R->getType() == V->getType())
    V->replaceAllUsesWith(R);
  Map.insert({V, R});
  return R;
}

void TypeLegaliser::eraseLater(Instruction *Root) {
  ErasedRoots.push_back(Root);
  Eraser.insert(Root);
}

void TypeLegaliser::eraseQueued() {
  // The old computations of illegal type, with the roots that consumed
  // them; whatever something outside still uses is kept.
  SmallPtrSet<Instruction *, 16> Old(ErasedRoots.begin(), ErasedRoots.end());
  for (auto &Entry : Map)
    if (auto *I = dyn_cast<Instruction>(Entry.first);
        I && !isLegalType(I->getType()) && Entry.second != I)
      Old.insert(I);
  // An instruction leaves the set as soon as one user lies outside it, and the pass repeats
  // because keeping a user also keeps its operands. A phi and an add used only by each other stay
  // in the set and go together. The inner loop walks a copy since it erases from Old.
  for (bool Shrunk = true; Shrunk;) {
    Shrunk = false;
    for (Instruction *I : SmallVector<Instruction *, 16>(Old.begin(), Old.end()))
      if (any_of(I->users(), [&](User *U) { return !Old.count(dyn_cast<Instruction>(U)); })) {
        Old.erase(I);
        Shrunk = true;
      }
  }
  // Only cycles need the references dropped; the eraser does the rest.
  for (Instruction *I : Old)
    if (isa<PHINode>(I))
      I->replaceAllUsesWith(UndefValue::get(I->getType()));
  for (Instruction *I : Old)
    Eraser.insert(I);
  Eraser.drain();
}

Value *TypeLegaliser::rebuild(Value *V) {
  Type *Ty = V->getType();
  // i24 passes and i12 fails: getLegalType splits the size into elements of at least 8 bits and
  // would lose the remainder.
  if (!Ty->isPointerTy() && !isLegalType(Ty) && getTotalSizeInBits(Ty) % 8 != 0)
    return fail(V, "meets an integer whose width is no whole number of bytes");
  if (auto *Int = dyn_cast<ConstantInt>(V))
    return legaliseConstantInt(Int);
  auto *I = dyn_cast<Instruction>(V);
  if (!I)
    return reinterpretUnruled(V);
  // A BitCastInst is also a CastInst, so it has to be tested first to reach its own rule.
  if (auto *Cast = dyn_cast<BitCastInst>(I))
    return legaliseBitcastInst(Cast);
  if (auto *Cast = dyn_cast<CastInst>(I))
    return legaliseCast(Cast);
  if (auto *Op = dyn_cast<BinaryOperator>(I))
    return legaliseArithmetic(Op);
  if (auto *Call = dyn_cast<CallInst>(I))
    return legaliseCall(Call);
  if (auto *Load = dyn_cast<LoadInst>(I))
    return legaliseLoad(Load);
  if (auto *Store = dyn_cast<StoreInst>(I))
    return legaliseStore(Store);
  if (auto *Cmp = dyn_cast<ICmpInst>(I))
    return legaliseICmp(Cmp);
  if (auto *Extract = dyn_cast<ExtractElementInst>(I))
    return legaliseExtractElement(Extract);
  if (auto *Phi = dyn_cast<PHINode>(I))
    return legalisePhi(Phi);
  return reinterpretUnruled(V);
}

// A value no rule rebuilds keeps its bits: it is bit-cast to its legal form
// (same size) where it is defined, so every use sees the cast. An
// instruction of illegal type stays for the writer to report.
Value *TypeLegaliser::reinterpretUnruled(Value *V) {
  Type *Ty = V->getType();
  if (isLegalType(Ty))
    return V;
  Type *Legal = getLegalType(Ty);
  if (auto *C = dyn_cast<Constant>(V))
    return ConstantExpr::getBitCast(C, Legal);
  // The cast goes to the earliest place where V is available: the entry block for an argument,
  // behind the phi group for a phi, and directly after any other instruction. A terminator has no
  // next instruction in its block, so At stays null and the value is reported.
  Instruction *At = nullptr;
  if (auto *Arg = dyn_cast<Argument>(V))
    At = &*Arg->getParent()->getEntryBlock().getFirstInsertionPt();
  else if (auto *I = dyn_cast<Instruction>(V); I && !I->isTerminator())
    At = isa<PHINode>(I) ? &*I->getParent()->getFirstInsertionPt() : I->getNextNode();
  if (!At)
    return fail(V, "meets a value it cannot reinterpret");
  return new BitCastInst(V, Legal, "", At);
}

// C must have an illegal width, since a legal one has no vector form. Elements run from the least
// significant bits up: the i48 value 0x000300020001 becomes <i16 1, i16 2, i16 3>.
Value *TypeLegaliser::legaliseConstantInt(Constant *C) {
  auto *Legal = cast<FixedVectorType>(getLegalType(C->getType()));
  unsigned Width = Legal->getElementType()->getIntegerBitWidth();
  const APInt &Bits = cast<ConstantInt>(C)->getValue();
  SmallVector<Constant *, 8> Elements;
  for (unsigned I = 0; I < Legal->getNumElements(); ++I)
    Elements.push_back(
        ConstantInt::get(Legal->getElementType(), Bits.extractBits(Width, I * Width)));
  return ConstantVector::get(Elements);
}

// The original alignment stays: the writer relies on it for accesses that
// are less aligned than their type.
Value *TypeLegaliser::legaliseLoad(LoadInst *Load) {
  // A legal pointer type means a legal loaded value, so the load is its own replacement. Otherwise
  // the pointee of the rebuilt pointer decides the type that is loaded.
  if (isLegalType(Load->getPointerOperandType()))
    return Load;
  Value *P = legaliseValue(Load->getPointerOperand());
  if (!P)
    return nullptr;
  IRBuilder<> B(Load);
  Type *Legal = P->getType()->getPointerElementType();
  return B.CreateAlignedLoad(Legal, P, Load->getAlign(), Load->isVolatile(), "legaliseLoad");
}

Value *TypeLegaliser::legaliseStore(StoreInst *Store) {
  Value *P = legaliseValue(Store->getPointerOperand());
  Value *X = P ? legaliseValue(Store->getValueOperand()) : nullptr;
  if (!X)
    return nullptr;
  IRBuilder<> B(Store);
  Type *Pointee = P->getType()->getPointerElementType();
  // Pointer and value are rebuilt independently, so their element types need not agree; the value
  // is cast to what the pointer expects.
  if (X->getType() != Pointee)
    X = B.CreateBitCast(X, Pointee, "bitcastForStore");
  return B.CreateAlignedStore(X, P, Store->getAlign(), Store->isVolatile());
}

// Equality compares every element; an ordering is decided by the most
// significant element that differs (signed only at the top element).
Value *TypeLegaliser::legaliseICmp(ICmpInst *Cmp) {
  if (Cmp->getType()->isVectorTy())
    return fail(Cmp, "cannot rebuild a vector compare of an illegal width");
  Value *A = legaliseValue(Cmp->getOperand(0));
  Value *C = A ? legaliseValue(Cmp->getOperand(1)) : nullptr;
  if (!C)
    return nullptr;
  IRBuilder<> B(Cmp);
  unsigned N = elementCount(A->getType());
  CmpInst::Predicate P = Cmp->getPredicate();
  auto Element = [&](Value *V, unsigned I) { return B.CreateExtractElement(V, B.getInt64(I)); };
  Value *Acc = nullptr;
  if (Cmp->isEquality()) {
    bool Eq = P == CmpInst::ICMP_EQ;
    Acc = B.getInt1(Eq);
    for (unsigned I = 0; I < N; ++I) {
      Value *E = B.CreateICmp(P, Element(A, I), Element(C, I));
      Acc = Eq ? B.CreateAnd(Acc, E, I + 1 == N ? "legaliseICmp" : "")
               : B.CreateOr(Acc, E, I + 1 == N ? "legaliseICmp" : "");
    }
    return Acc;
  }
  CmpInst::Predicate Unsigned = ICmpInst::getUnsignedPredicate(P);
  for (unsigned I = 0; I < N; ++I) {
    Value *X = Element(A, I), *Y = Element(C, I);
    if (I == 0) {
      // Element 0 keeps the "or equal" part of the predicate, because it decides when all higher
      // elements tie. The strict compares above it lose nothing, as they count only where the
      // elements differ.
      Acc = B.CreateICmp(N == 1 ? P : Unsigned, X, Y);
      continue;
    }
    CmpInst::Predicate Strict = ICmpInst::getStrictPredicate(I + 1 == N ? P : Unsigned);
    Value *Decided = B.CreateICmp(Strict, X, Y);
    Value *Same = B.CreateICmpEQ(X, Y);
    // For 0x000100000005 ult 0x000100010000 as three i16 elements: element 0 gives 5 < 0, false;
    // element 1 differs and gives 0 < 1, true; the top elements tie at 1, so the true is kept.
    Acc = B.CreateSelect(Same, Acc, Decided, I + 1 == N ? "legaliseICmp" : "");
  }
  return Acc;
}

Value *TypeLegaliser::legaliseExtractElement(ExtractElementInst *Extract) {
  Value *W = legaliseValue(Extract->getVectorOperand());
  if (!W)
    return nullptr;
  IRBuilder<> B(Extract);
  Value *Index = Extract->getIndexOperand();
  unsigned WWidth = W->getType()->getScalarSizeInBits();
  // K is the number of legal elements that make up one original element: <2 x i128> rebuilt as <8
  // x i32> gives 4, so index 1 starts at element 4.
  unsigned K = WWidth ? Extract->getVectorOperandType()->getScalarSizeInBits() / WWidth : 0;
  Value *Base = B.CreateMul(Index, ConstantInt::get(Index->getType(), K));
  // With a constant index the builder folds the multiplication, and one shuffle takes the whole
  // run, elements 4 to 7 in the case above. A variable index needs an extract and an insert for
  // each of the K elements.
  if (auto *C = dyn_cast<ConstantInt>(Base)) {
    SmallVector<int, 8> Mask;
    for (unsigned J = 0; J < K; ++J)
      Mask.push_back(int(uint32_t(C->getZExtValue() + J)));
    return B.CreateShuffleVector(W, UndefValue::get(W->getType()), Mask, "legaliseExtractElement");
  }
  Value *R = UndefValue::get(getLegalType(Extract->getType()));
  for (unsigned J = 0; J < K; ++J) {
    Value *At = B.CreateAdd(Base, ConstantInt::get(Index->getType(), J));
    R = B.CreateInsertElement(R, B.CreateExtractElement(W, At),
                              ConstantInt::get(Index->getType(), J),
                              J + 1 == K ? "legaliseExtractElement" : "");
  }
  return R;
}

Value *TypeLegaliser::legalisePhi(PHINode *Phi) {
  PHINode *New =
      PHINode::Create(getLegalType(Phi->getType()), Phi->getNumIncomingValues(), "", Phi);
  // The new phi is recorded before its incoming values are visited, so a loop that leads back to
  // Phi finds it instead of recursing without end.
  Map.insert({Phi, New});
  for (unsigned I = 0; I < Phi->getNumIncomingValues(); ++I) {
    Value *Old = Phi->getIncomingValue(I);
    Value *In = legaliseValue(Old);
    // A value no rule could rebuild (the compile has failed already) keeps
    // its bits, so that the new phi, which others may use by now, still
    // has an entry for every predecessor.
    if (!In)
      In = reinterpretUnruled(Old);
    if (!In)
      In = UndefValue::get(New->getType());
    New->addIncoming(In, Phi->getIncomingBlock(I));
  }
  return New;
}

Value *TypeLegaliser::toI64(IRBuilderBase &B, Value *V, unsigned Bits, bool Signed) {
  // The widening is inserted before the builder's position, so B must stand at an instruction and
  // not at the end of a block.
  Value *Wide = legaliseReinterpret(V, B.getInt64Ty(), &*B.GetInsertPoint());
  if (!Signed || Bits >= 64)
    return Wide;
  // Shifting left and back copies bit Bits - 1 into the upper bits: the 24-bit value 0xFFFFFE is
  // shifted by 40 each way and becomes -2.
  return B.CreateAShr(B.CreateShl(Wide, 64 - Bits), 64 - Bits);
}

} // namespace pxc
