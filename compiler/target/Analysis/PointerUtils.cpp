#include "target/Analysis/PointerUtils.h"

#include "target/Analysis/MemOptState.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/IRQueries.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

using namespace llvm;

namespace pxc {

Value *derivedPointerSource(Value *V) {
  if (isa<GetElementPtrInst>(V) || isa<BitCastInst>(V) || isa<AddrSpaceCastInst>(V))
    return cast<Instruction>(V)->getOperand(0);
  if (auto *CE = dyn_cast<ConstantExpr>(V)) {
    unsigned Op = CE->getOpcode();
    if (Op == Instruction::GetElementPtr || Op == Instruction::BitCast ||
        Op == Instruction::AddrSpaceCast)
      return CE->getOperand(0);
  }
  return nullptr;
}

Value *indexPastObject(const Value *Pointer, const Value *Object) {
  // The step from Object: its first index steps over Object, its second
  // selects within it.
  const Value *V = Pointer->stripPointerCasts();
  while (const auto *Step = dyn_cast<GEPOperator>(V)) {
    const Value *From = Step->getPointerOperand()->stripPointerCasts();
    if (From == Object)
      return Step->getNumIndices() >= 2 ? Step->getOperand(2) : nullptr;
    V = From;
  }
  return nullptr;
}

void collectUnderlyingObjects(Value *V, UnderlyingObjectSet &Result,
                              SmallPtrSetImpl<Value *> &Visited) {
  // A work list rather than recursion: long PHI and select chains must not
  // exhaust the stack. Pushed in reverse so values are met in operand order.
  SmallVector<Value *, 16> Work{V};
  while (!Work.empty()) {
    Value *Cur = Work.pop_back_val();
    if (!Cur || !Visited.insert(Cur).second)
      continue;
    if (Value *Source = derivedPointerSource(Cur)) {
      Work.push_back(Source);
      continue;
    }
    if (auto *Sel = dyn_cast<SelectInst>(Cur)) {
      Work.push_back(Sel->getFalseValue());
      Work.push_back(Sel->getTrueValue());
      continue;
    }
    if (auto *Phi = dyn_cast<PHINode>(Cur)) {
      for (unsigned I = Phi->getNumIncomingValues(); I-- > 0;)
        Work.push_back(Phi->getIncomingValue(I));
      continue;
    }
    Result.insert(Cur);
  }
}

Value *getUniqueUnderlyingObject(Value *V) {
  UnderlyingObjectSet Objects;
  SmallPtrSet<Value *, 16> Visited;
  collectUnderlyingObjects(V, Objects, Visited);
  return Objects.size() == 1 ? Objects.front() : nullptr;
}

namespace {

bool hoistBefore(Instruction *I, Instruction *P, DominatorTree *DT, bool *Changed,
                 SmallPtrSetImpl<Instruction *> &InProgress) {
  if (I == P)
    return true;
  if (I->mayReadOrWriteMemory())
    return false;
  bool AlreadyBefore = I->getParent() == P->getParent() && I->comesBefore(P);
  // PHIs, terminators and pads have fixed places in their blocks.
  if (!AlreadyBefore && (isa<PHINode>(I) || I->isTerminator() || I->isEHPad()))
    return false;
  if (DT && !DT->dominates(P->getParent(), I->getParent()))
    return false;
  // An instruction met again while its own operands are being hoisted is a
  // cycle (only possible in unreachable code): give up.
  if (!InProgress.insert(I).second)
    return false;

  SmallVector<Instruction *, 5> ToHoist;
  for (Value *Op : I->operands()) {
    auto *OpI = dyn_cast<Instruction>(Op);
    if (!OpI)
      continue;
    if (OpI == P)
      return false;
    bool Available =
        DT ? DT->dominates(OpI, P) : OpI->getParent() == P->getParent() && OpI->comesBefore(P);
    if (Available)
      continue;
    if (isa<PHINode>(OpI))
      return false;
    ToHoist.push_back(OpI);
  }
  for (Instruction *OpI : llvm::reverse(ToHoist))
    if (!hoistBefore(OpI, P, DT, Changed, InProgress))
      return false;
  InProgress.erase(I);

  if (!AlreadyBefore) {
    I->moveBefore(P);
    if (Changed)
      *Changed = true;
  }
  return true;
}

} // namespace

bool hoistInstructionBefore(Instruction *I, Instruction *P, DominatorTree *DT, bool *Changed) {
  if (!I || !P)
    return false;
  SmallPtrSet<Instruction *, 8> InProgress;
  return hoistBefore(I, P, DT, Changed, InProgress);
}

bool ensureDominates(Value *A, Instruction *B, DominatorTree &DT) {
  auto *AI = dyn_cast<Instruction>(A);
  if (!AI)
    return true;
  return DT.dominates(AI, B) || hoistInstructionBefore(AI, B, &DT);
}

Value *getReusableValue(Value *A, Instruction *B, DominatorTree &DT) {
  if (!A || !B || A->getType() != B->getType())
    return nullptr;
  return ensureDominates(A, B, DT) ? A : nullptr;
}

namespace {

// GEPs already on the walk are accepted when met again: only a GEP in
// unreachable code can use itself, and its other uses are walked anyway.
bool onlyLoadedThroughGEPs(Value *V, unsigned &Counter, SmallPtrSetImpl<Value *> &Walked) {
  for (User *U : V->users()) {
    ++Counter;
    if (isa<LoadInst>(U))
      continue;
    if (isa<GEPOperator>(U) &&
        (!Walked.insert(U).second || onlyLoadedThroughGEPs(U, Counter, Walked)))
      continue;
    return false;
  }
  return true;
}

bool onlyLoadedThrough(Value *V, SmallPtrSetImpl<PHINode *> &Visited,
                       SmallPtrSetImpl<Value *> &WalkedGEPs) {
  for (User *U : V->users()) {
    auto *I = dyn_cast<Instruction>(U);
    if (!I)
      continue;
    if (isa<StoreInst>(I) || isa<AtomicRMWInst>(I) || isa<AtomicCmpXchgInst>(I) ||
        isa<SelectInst>(I) || isa<BitCastInst>(I) || isa<CallBase>(I))
      return false;
    if (isa<CmpInst>(I)) {
      if (I->getOperand(0) != V || !isa<ConstantPointerNull>(I->getOperand(1)))
        return false;
      continue;
    }
    if (isa<GetElementPtrInst>(I)) {
      if (WalkedGEPs.insert(I).second && !onlyLoadedThrough(I, Visited, WalkedGEPs))
        return false;
      continue;
    }
    if (auto *Phi = dyn_cast<PHINode>(I)) {
      if (Visited.insert(Phi).second && !onlyLoadedThrough(Phi, Visited, WalkedGEPs))
        return false;
      continue;
    }
  }
  return true;
}

} // namespace

bool isOnlyLoadedThroughGEPs(Value *V, unsigned &Counter) {
  SmallPtrSet<Value *, 16> Walked{V};
  return onlyLoadedThroughGEPs(V, Counter, Walked);
}

bool isOnlyLoadedThrough(Value *V, SmallPtrSetImpl<PHINode *> &Visited) {
  SmallPtrSet<Value *, 16> WalkedGEPs{V};
  return onlyLoadedThrough(V, Visited, WalkedGEPs);
}

namespace {

// Done holds each operation already rebuilt (null: failed, or still being
// rebuilt further up, which only a cycle in unreachable code can meet), so
// an operand shared by several operations is rebuilt once.
Value *retype(Value *V, Type *T, DenseMap<Value *, Value *> &Done) {
  Type *Scalar = T->getScalarType();
  if (auto *CI = dyn_cast<ConstantInt>(V))
    return ConstantInt::get(T, CI->getValue().zextOrTrunc(Scalar->getIntegerBitWidth()));
  if (auto *BO = dyn_cast<BinaryOperator>(V)) {
    switch (BO->getOpcode()) {
    case Instruction::Add:
    case Instruction::Sub:
    case Instruction::Mul:
    case Instruction::Shl:
      break;
    default:
      return nullptr;
    }
    if (!BO->hasNoUnsignedWrap() && !BO->hasNoSignedWrap())
      return nullptr;
    auto [It, New] = Done.try_emplace(BO, nullptr);
    if (!New)
      return It->second;
    Value *LHS = retype(BO->getOperand(0), T, Done);
    if (!LHS)
      return nullptr;
    Value *RHS = retype(BO->getOperand(1), T, Done);
    if (!RHS)
      return nullptr;
    Value *Rebuilt = BinaryOperator::Create(BO->getOpcode(), LHS, RHS, BO->getName() + ".rt", BO);
    Done[BO] = Rebuilt;
    return Rebuilt;
  }
  if (auto *Cast = dyn_cast<Operator>(V)) {
    if (isa<CastInst>(V) || (isa<ConstantExpr>(V) && cast<ConstantExpr>(V)->isCast()))
      if (Cast->getOperand(0)->getType() == T)
        return Cast->getOperand(0);
  }
  return nullptr;
}

} // namespace

Value *retypeExpression(Value *V, Type *T) {
  if (!V || !T->getScalarType()->isIntegerTy())
    return nullptr;
  DenseMap<Value *, Value *> Done;
  return retype(V, T, Done);
}

namespace {

// Passed holds the structs already found to pass, so a struct that is a
// member of several others is looked at once. Structs nest to any depth, so
// the open ones wait on a stack of their own rather than on the call stack.
bool onlyScalarLeaves(Type *T, SmallPtrSetImpl<Type *> &Passed) {
  auto Peel = [](Type *T) {
    while (auto *AT = dyn_cast<ArrayType>(T))
      T = AT->getElementType();
    return T;
  };
  auto IsScalarLeaf = [](Type *T) {
    Type *Scalar = T->getScalarType();
    return Scalar->isIntegerTy() || Scalar->isFloatingPointTy();
  };
  struct Frame {
    StructType *ST;
    unsigned NextMember;
  };
  SmallVector<Frame, 8> Stack;
  T = Peel(T);
  if (auto *ST = dyn_cast<StructType>(T)) {
    if (Passed.count(ST))
      return true;
    Stack.push_back({ST, 0});
  } else {
    return IsScalarLeaf(T);
  }
  while (!Stack.empty()) {
    Frame &Top = Stack.back();
    if (Top.NextMember == Top.ST->getNumElements()) {
      Passed.insert(Top.ST);
      Stack.pop_back();
      continue;
    }
    Type *Member = Peel(Top.ST->getElementType(Top.NextMember++));
    if (auto *ST = dyn_cast<StructType>(Member)) {
      if (!Passed.count(ST))
        Stack.push_back({ST, 0});
    } else if (!IsScalarLeaf(Member)) {
      return false;
    }
  }
  return true;
}

} // namespace

bool hasOnlyScalarLeaves(Type *T) {
  SmallPtrSet<Type *, 16> Passed;
  return onlyScalarLeaves(T, Passed);
}

namespace {

// Type identity made deterministic: distinct types of one context print
// differently (named structs by their unique name, literal ones by body).
std::string typeKey(Type *T) {
  std::string Key;
  raw_string_ostream OS(Key);
  T->print(OS);
  return OS.str();
}

} // namespace

bool compareByBaseScalarType(const GlobalVariable *A, const GlobalVariable *B) {
  Type *TA = getBaseScalarType(A->getValueType());
  Type *TB = getBaseScalarType(B->getValueType());
  if (TA == TB)
    return false;
  if (TA->getTypeID() != TB->getTypeID())
    return TA->getTypeID() < TB->getTypeID();
  if (TA->isIntegerTy())
    return TA->getIntegerBitWidth() < TB->getIntegerBitWidth();
  return typeKey(TA) < typeKey(TB);
}

namespace {

// One GEP's share of a split: either the split ends here with a base, or it
// goes on with the GEP's pointer operand, or it fails.
struct GEPSplitStep {
  enum { Done, Continue, Fail } kind;
  Value *base = nullptr;
  int64_t slots = 0;
};

GEPSplitStep splitOneGEP(MemOptState &State, GetElementPtrInst *GEP) {
  const TypeSizeInfo &TSI = State.getTypeSizeInfo();
  const DataLayout &DL = State.getDataLayout();
  unsigned NumIndices = GEP->getNumIndices();
  SmallVector<Value *, 8> Indices(GEP->idx_begin(), GEP->idx_end());
  const GEPSplitStep Failed{GEPSplitStep::Fail};

  // Unit of each index in bytes; for a struct index, the member's offset.
  // Byte counts beyond what int64_t holds cannot be offsets.
  SmallVector<int64_t, 8> Units(NumIndices, 0);
  SmallVector<bool, 8> IsStructIndex(NumIndices, false);
  auto UnitOf = [&](Type *Ty, int64_t &Unit) {
    uint64_t Size = TSI.getAllocSize(Ty);
    Unit = static_cast<int64_t>(Size);
    return Size <= static_cast<uint64_t>(INT64_MAX);
  };
  Type *T = GEP->getSourceElementType();
  if (!UnitOf(T, Units[0]))
    return Failed;
  for (unsigned I = 1; I < NumIndices; ++I) {
    if (auto *ST = dyn_cast<StructType>(T)) {
      auto *CI = dyn_cast<ConstantInt>(Indices[I]);
      unsigned Member = CI ? static_cast<unsigned>(CI->getZExtValue()) : 0;
      if (!CI || Member >= ST->getNumElements())
        return Failed;
      IsStructIndex[I] = true;
      Units[I] = static_cast<int64_t>(DL.getStructLayout(ST)->getElementOffset(Member));
      T = ST->getElementType(Member);
    } else if (auto *AT = dyn_cast<ArrayType>(T)) {
      T = AT->getElementType();
      if (!UnitOf(T, Units[I]))
        return Failed;
    } else if (auto *VT = dyn_cast<VectorType>(T)) {
      T = VT->getElementType();
      if (!UnitOf(T, Units[I]))
        return Failed;
    } else {
      return Failed;
    }
  }

  int64_t Slots = 0;
  for (unsigned I = NumIndices; I-- > 0;) {
    Value *Index = Indices[I];
    IndexParts Parts = evaluateIndex(Index);
    bool HasParts = Parts.base || Parts.offset != 0 || isa<ConstantInt>(Index);
    if (!HasParts) {
      if (I == NumIndices - 1)
        return {GEPSplitStep::Done, GEP, 0};
      ArrayRef<Value *> Prefix(Indices.data(), I + 1);
      return {GEPSplitStep::Done, State.getOrCreateGEP(GEP, Prefix), Slots};
    }
    int64_t Bytes = Units[I];
    if (!IsStructIndex[I] && MulOverflow(static_cast<int64_t>(Parts.offset), Units[I], Bytes))
      return Failed;
    if (Bytes % 4 != 0 || AddOverflow(Slots, Bytes / 4, Slots))
      return Failed;
    if (Parts.base) {
      SmallVector<Value *, 8> NewIndices(Indices.begin(), Indices.begin() + I);
      NewIndices.push_back(Parts.base);
      return {GEPSplitStep::Done, State.getOrCreateGEP(GEP, NewIndices), Slots};
    }
  }
  return {GEPSplitStep::Continue, GEP->getPointerOperand(), Slots};
}

} // namespace

SlotOffsetSplit splitConstantGEPOffset(MemOptState &State, Value *P) {
  // Down a chain of GEPs, adding their slot offsets. A GEP met again is a
  // cycle (only possible in unreachable code): no base.
  SmallPtrSet<Value *, 8> Seen;
  int64_t Total = 0;
  while (true) {
    Value *Q = P->stripPointerCasts();
    auto *GEP = dyn_cast<GetElementPtrInst>(Q);
    if (!GEP || GEP->getType()->isVectorTy())
      return {Q, Total};
    if (!Seen.insert(GEP).second)
      return {nullptr, 0};
    if (GEP->getNumIndices() == 0) {
      P = GEP->getPointerOperand();
      continue;
    }
    GEPSplitStep Step = splitOneGEP(State, GEP);
    if (Step.kind == GEPSplitStep::Fail || AddOverflow(Total, Step.slots, Total))
      return {nullptr, 0};
    if (Step.kind == GEPSplitStep::Done)
      return {Step.base, Total};
    P = Step.base;
  }
}

} // namespace pxc
