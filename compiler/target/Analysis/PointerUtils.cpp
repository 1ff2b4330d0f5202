#include "target/Analysis/PointerUtils.h"

#include "target/Analysis/MemOptState.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/IRQueries.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

using namespace llvm;

namespace pxc {

void collectUnderlyingObjects(Value *V, UnderlyingObjectSet &Result,
                              SmallPtrSetImpl<Value *> &Visited) {
  // A work list rather than recursion: long PHI and select chains must not
  // exhaust the stack. Pushed in reverse so values are met in operand order.
  SmallVector<Value *, 16> Work{V};
  while (!Work.empty()) {
    Value *Cur = Work.pop_back_val();
    if (!Cur || !Visited.insert(Cur).second)
      continue;
    if (isa<GetElementPtrInst>(Cur) || isa<BitCastInst>(Cur) || isa<AddrSpaceCastInst>(Cur)) {
      Work.push_back(cast<Instruction>(Cur)->getOperand(0));
      continue;
    }
    if (auto *CE = dyn_cast<ConstantExpr>(Cur)) {
      unsigned Op = CE->getOpcode();
      if (Op == Instruction::GetElementPtr || Op == Instruction::BitCast ||
          Op == Instruction::AddrSpaceCast) {
        Work.push_back(CE->getOperand(0));
        continue;
      }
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
    bool Available = DT ? DT->dominates(OpI, P)
                        : OpI->getParent() == P->getParent() && OpI->comesBefore(P);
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

bool isOnlyLoadedThroughGEPs(Value *V, unsigned &Counter) {
  for (User *U : V->users()) {
    ++Counter;
    if (isa<LoadInst>(U))
      continue;
    if (isa<GEPOperator>(U) && isOnlyLoadedThroughGEPs(U, Counter))
      continue;
    return false;
  }
  return true;
}

bool isOnlyLoadedThrough(Value *V, SmallPtrSetImpl<PHINode *> &Visited) {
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
      if (!isOnlyLoadedThrough(I, Visited))
        return false;
      continue;
    }
    if (auto *Phi = dyn_cast<PHINode>(I)) {
      if (Visited.insert(Phi).second && !isOnlyLoadedThrough(Phi, Visited))
        return false;
      continue;
    }
  }
  return true;
}

Value *retypeExpression(Value *V, Type *T) {
  Type *Scalar = T->getScalarType();
  if (!Scalar->isIntegerTy())
    return nullptr;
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
    Value *LHS = retypeExpression(BO->getOperand(0), T);
    if (!LHS)
      return nullptr;
    Value *RHS = retypeExpression(BO->getOperand(1), T);
    if (!RHS)
      return nullptr;
    return BinaryOperator::Create(BO->getOpcode(), LHS, RHS, BO->getName() + ".rt", BO);
  }
  if (auto *Cast = dyn_cast<Operator>(V)) {
    if (isa<CastInst>(V) || (isa<ConstantExpr>(V) && cast<ConstantExpr>(V)->isCast()))
      if (Cast->getOperand(0)->getType() == T)
        return Cast->getOperand(0);
  }
  return nullptr;
}

bool hasOnlyScalarLeaves(Type *T) {
  while (auto *AT = dyn_cast<ArrayType>(T))
    T = AT->getElementType();
  if (auto *ST = dyn_cast<StructType>(T)) {
    for (Type *Member : ST->elements())
      if (!hasOnlyScalarLeaves(Member))
        return false;
    return true;
  }
  Type *Scalar = T->getScalarType();
  return Scalar->isIntegerTy() || Scalar->isFloatingPointTy();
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

SlotOffsetSplit splitConstantGEPOffset(MemOptState &State, Value *P) {
  Value *Q = P->stripPointerCasts();
  auto *GEP = dyn_cast<GetElementPtrInst>(Q);
  if (!GEP || GEP->getType()->isVectorTy())
    return {Q, 0};
  if (GEP->getNumIndices() == 0)
    return splitConstantGEPOffset(State, GEP->getPointerOperand());

  const TypeSizeInfo &TSI = State.getTypeSizeInfo();
  const DataLayout &DL = State.getDataLayout();
  unsigned NumIndices = GEP->getNumIndices();
  SmallVector<Value *, 8> Indices(GEP->idx_begin(), GEP->idx_end());

  // Unit of each index in bytes; for a struct index, the member's offset.
  SmallVector<int64_t, 8> Units(NumIndices, 0);
  SmallVector<bool, 8> IsStructIndex(NumIndices, false);
  Type *T = GEP->getSourceElementType();
  Units[0] = static_cast<int64_t>(TSI.getAllocSize(T));
  for (unsigned I = 1; I < NumIndices; ++I) {
    if (auto *ST = dyn_cast<StructType>(T)) {
      auto *CI = dyn_cast<ConstantInt>(Indices[I]);
      unsigned Member = CI ? static_cast<unsigned>(CI->getZExtValue()) : 0;
      if (!CI || Member >= ST->getNumElements())
        return {nullptr, 0};
      IsStructIndex[I] = true;
      Units[I] = static_cast<int64_t>(DL.getStructLayout(ST)->getElementOffset(Member));
      T = ST->getElementType(Member);
    } else if (auto *AT = dyn_cast<ArrayType>(T)) {
      T = AT->getElementType();
      Units[I] = static_cast<int64_t>(TSI.getAllocSize(T));
    } else if (auto *VT = dyn_cast<VectorType>(T)) {
      T = VT->getElementType();
      Units[I] = static_cast<int64_t>(TSI.getAllocSize(T));
    } else {
      return {nullptr, 0};
    }
  }

  int64_t Slots = 0;
  for (unsigned I = NumIndices; I-- > 0;) {
    Value *Index = Indices[I];
    IndexParts Parts = evaluateIndex(Index);
    bool HasParts = Parts.base || Parts.offset != 0 || isa<ConstantInt>(Index);
    if (!HasParts) {
      if (I == NumIndices - 1)
        return {GEP, 0};
      ArrayRef<Value *> Prefix(Indices.data(), I + 1);
      return {State.getOrCreateGEP(GEP, Prefix), Slots};
    }
    int64_t Bytes = IsStructIndex[I] ? Units[I] : static_cast<int64_t>(Parts.offset) * Units[I];
    if (Bytes % 4 != 0)
      return {nullptr, 0};
    Slots += Bytes / 4;
    if (Parts.base) {
      SmallVector<Value *, 8> NewIndices(Indices.begin(), Indices.begin() + I);
      NewIndices.push_back(Parts.base);
      return {State.getOrCreateGEP(GEP, NewIndices), Slots};
    }
  }
  SlotOffsetSplit Inner = splitConstantGEPOffset(State, GEP->getPointerOperand());
  if (!Inner.base)
    return {nullptr, Inner.offset};
  return {Inner.base, Slots + Inner.offset};
}

} // namespace pxc
