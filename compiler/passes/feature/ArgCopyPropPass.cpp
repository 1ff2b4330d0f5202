//===- ArgCopyPropPass.cpp - Pass arguments without their temporaries -----===//
#include "passes/feature/ArgCopyPropPass.h"

#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;

namespace pxc {

namespace {

// The copies around one temporary argument.
struct TemporaryCopies {
  // Copy in: the store into the temporary of a value loaded elsewhere.
  StoreInst *InStore = nullptr;
  LoadInst *InLoad = nullptr;
  // Copy out: the load from the temporary and the store of it elsewhere.
  LoadInst *OutLoad = nullptr;
  StoreInst *OutStore = nullptr;
};

bool isSimpleAccess(const Instruction *I) {
  if (auto *L = dyn_cast<LoadInst>(I))
    return L->isSimple();
  return cast<StoreInst>(I)->isSimple();
}

// The copies of Temp around Call, when every use of Temp is Call or one
// of them; false for any other use.
bool findCopies(AllocaInst *Temp, CallInst *Call, TemporaryCopies &Copies) {
  for (Use &U : Temp->uses()) {
    auto *User = dyn_cast<Instruction>(U.getUser());
    if (User == Call)
      continue;
    if (auto *Load = dyn_cast_or_null<LoadInst>(User)) {
      auto *Store = Load->hasOneUse() ? dyn_cast<StoreInst>(Load->user_back()) : nullptr;
      if (Copies.OutLoad || !isSimpleAccess(Load) || !Store || Store->getValueOperand() != Load ||
          Store->getPointerOperand()->getType() != Temp->getType())
        return false;
      Copies.OutLoad = Load;
      Copies.OutStore = Store;
      continue;
    }
    if (auto *Store = dyn_cast_or_null<StoreInst>(User)) {
      auto *Load = dyn_cast<LoadInst>(Store->getValueOperand());
      if (Copies.InStore || !isSimpleAccess(Store) || Store->getPointerOperand() != Temp || !Load ||
          Load->getPointerOperand()->getType() != Temp->getType())
        return false;
      Copies.InStore = Store;
      Copies.InLoad = Load;
      continue;
    }
    return false;
  }
  return true;
}

// Whether Position comes after Anchor in Anchor's block.
bool comesAfter(const Instruction *Anchor, const Instruction *Position) {
  return Position->getParent() == Anchor->getParent() && Anchor->comesBefore(Position);
}

// Whether an instruction strictly between From and To may do Access to Loc.
bool rangeTouches(AAResults &AA, Instruction *From, Instruction *To, const MemoryLocation &Loc,
                  ModRefInfo Access) {
  for (Instruction *I = From->getNextNode(); I && I != To; I = I->getNextNode())
    if (isModOrRefSet(intersectModRef(AA.getModRefInfo(I, Loc), Access)))
      return true;
  return false;
}

bool readsAtMostArgument(AAResults &AA, CallInst *Call, unsigned ArgNo) {
  if (Function *Callee = Call->getCalledFunction())
    if (Callee->hasParamAttribute(ArgNo, Attribute::ReadOnly))
      return true;
  ModRefInfo Info = AA.getArgModRefInfo(Call, ArgNo);
  return isMustSet(Info) && !isModSet(Info);
}

// Checks the copies of the temporary passed as argument ArgNo of Call; on
// success Loc and Replacement describe the location passed instead.
bool isPropagationSafe(AAResults &AA, CallInst *Call, unsigned ArgNo, const TemporaryCopies &C,
                       MemoryLocation &Loc, Value *&Replacement) {
  if (C.InLoad) {
    Loc = MemoryLocation::get(C.InLoad);
    Replacement = C.InLoad->getPointerOperand();
  }
  if (C.OutStore) {
    MemoryLocation Out = MemoryLocation::get(C.OutStore);
    if (C.InLoad && !(Loc == Out))
      return false;
    Loc = Out;
    Replacement = C.OutStore->getPointerOperand();
  }
  if (C.InLoad) {
    if (C.InLoad->getParent() != Call->getParent() ||
        (C.OutStore && C.InLoad->getParent() != C.OutStore->getParent()) ||
        !C.InLoad->comesBefore(Call) || rangeTouches(AA, C.InLoad, Call, Loc, ModRefInfo::Mod))
      return false;
  }
  if (C.OutStore) {
    auto *DestInst = dyn_cast<Instruction>(Replacement);
    if (!comesAfter(Call, C.OutStore) ||
        rangeTouches(AA, Call, C.OutStore, Loc, ModRefInfo::ModRef) ||
        (DestInst && comesAfter(Call, DestInst)) || isModOrRefSet(AA.getModRefInfo(Call, Loc)))
      return false;
  } else {
    if (isModOrRefSet(AA.getModRefInfo(Call, Loc)) || !readsAtMostArgument(AA, Call, ArgNo))
      return false;
  }
  return true;
}

// The temporary must reach the call in exactly one argument position: a
// second position would still use it after it is queued for deletion.
bool passedOnce(const CallInst *Call, const Value *Temp) {
  return count_if(Call->args(), [Temp](const Use &U) { return U.get() == Temp; }) == 1;
}

bool propagateCall(AAResults &AA, CallInst *Call, RecursiveValueEraser &Eraser) {
  SmallVector<MemoryLocation, 5> Propagated;
  bool Changed = false;
  for (unsigned ArgNo = 0; ArgNo < Call->arg_size(); ++ArgNo) {
    auto *Temp = dyn_cast<AllocaInst>(Call->getArgOperand(ArgNo));
    if (!Temp || Temp->use_empty() || !passedOnce(Call, Temp))
      continue;
    TemporaryCopies Copies;
    if (!findCopies(Temp, Call, Copies) || (!Copies.InStore && !Copies.OutLoad))
      continue;
    MemoryLocation Loc;
    Value *Replacement = nullptr;
    if (!isPropagationSafe(AA, Call, ArgNo, Copies, Loc, Replacement))
      continue;
    if (any_of(Propagated, [&](const MemoryLocation &Earlier) {
          return AA.alias(Earlier, Loc) != AliasResult::NoAlias;
        }))
      continue;
    Propagated.push_back(Loc);
    Call->setArgOperand(ArgNo, Replacement);
    Eraser.insert(Temp);
    if (Copies.InStore)
      Eraser.insert(Copies.InStore);
    if (Copies.OutStore)
      Eraser.insert(Copies.OutStore);
    Changed = true;
  }
  return Changed;
}

} // namespace

PreservedAnalyses ArgCopyPropPass::run(Function &F, FunctionAnalysisManager &AM) {
  AAResults &AA = AM.getResult<AAManager>(F);
  RecursiveValueEraser Eraser;
  bool Changed = false;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      auto *Call = dyn_cast<CallInst>(&I);
      if (!Call || isa<DbgInfoIntrinsic>(Call))
        continue;
      Changed |= propagateCall(AA, Call, Eraser);
    }
  Eraser.drain();
  return preservedCFGAndAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
