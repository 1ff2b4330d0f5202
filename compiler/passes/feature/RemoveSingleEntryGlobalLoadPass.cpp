//===- RemoveSingleEntryGlobalLoadPass.cpp - Loads of initial values ------===//
#include "passes/feature/RemoveSingleEntryGlobalLoadPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// The instructions that use G, directly or through constant expressions,
// breadth first.
SmallVector<Instruction *, 16> collectInstructionUsers(GlobalVariable &G) {
  SmallVector<Instruction *, 16> Users;
  SmallVector<Value *, 16> Queue{&G};
  SmallPtrSet<Value *, 16> Seen{&G};
  for (size_t Next = 0; Next < Queue.size(); ++Next)
    for (User *U : Queue[Next]->users()) {
      if (!Seen.insert(U).second)
        continue;
      if (auto *I = dyn_cast<Instruction>(U))
        Users.push_back(I);
      else if (isa<ConstantExpr>(U))
        Queue.push_back(U);
    }
  return Users;
}

// The entry function's loads of G that run before anything else there
// touches G; none when another function does more than load it. Dominance
// alone is not enough inside a loop: a store later in the body reaches the
// load again on the next trip.
SmallVector<LoadInst *, 4> findFirstLoads(GlobalVariable &G, Function &Entry,
                                          const DominatorTree &DT) {
  SmallVector<LoadInst *, 4> Loads;
  SmallVector<Instruction *, 8> Others;
  for (Instruction *I : collectInstructionUsers(G)) {
    bool InEntry = I->getFunction() == &Entry;
    if (auto *Load = dyn_cast<LoadInst>(I)) {
      if (InEntry)
        Loads.push_back(Load);
    } else if (InEntry) {
      Others.push_back(I);
    } else {
      return {};
    }
  }
  SmallVector<LoadInst *, 4> Kept;
  for (LoadInst *Load : Loads)
    if (std::all_of(Others.begin(), Others.end(), [&](Instruction *Other) {
          return DT.dominates(Load, Other) && !isPotentiallyReachable(Other, Load, nullptr, &DT);
        }))
      Kept.push_back(Load);
  return Kept;
}

bool replaceByInitialValue(LoadInst &Load, GlobalVariable &G, Function &Entry) {
  Constant *Init = G.getInitializer();
  Value *Address = Load.getPointerOperand();
  if (Address == &G) {
    Load.replaceAllUsesWith(Init);
    return true;
  }
  auto *GEP = dyn_cast<ConstantExpr>(Address);
  if (!GEP || GEP->getOpcode() != Instruction::GetElementPtr || GEP->getOperand(0) != &G)
    return false;
  // The element address keeps its type only when the copy lives in the
  // global's address space.
  unsigned StackSpace = Entry.getParent()->getDataLayout().getAllocaAddrSpace();
  if (G.getAddressSpace() != StackSpace)
    return false;
  BasicBlock &EntryBlock = Entry.getEntryBlock();
  auto *Copy = new AllocaInst(Init->getType(), StackSpace, "singleEntryOptAlloca",
                              &*EntryBlock.getFirstInsertionPt());
  new StoreInst(Init, Copy, &Load);
  Instruction *Element = GEP->getAsInstruction();
  Element->replaceUsesOfWith(&G, Copy);
  Element->insertBefore(&Load);
  Load.setOperand(Load.getPointerOperandIndex(), Element);
  return true;
}

} // namespace

PreservedAnalyses RemoveSingleEntryGlobalLoadPass::run(Module &M, ModuleAnalysisManager &AM) {
  const APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  if (Info.entryPoints.empty())
    return PreservedAnalyses::all();
  Function &Entry = *Info.entryPoints.front();
  if (Entry.isDeclaration())
    return PreservedAnalyses::all();
  DominatorTree DT(Entry);
  bool Changed = false;
  for (GlobalVariable &G : M.globals()) {
    if (G.isDeclaration() || !G.hasLocalLinkage() || G.isConstant())
      continue;
    for (LoadInst *Load : findFirstLoads(G, Entry, DT))
      Changed |= replaceByInitialValue(*Load, G, Entry);
  }
  return preservedCFGAndAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
