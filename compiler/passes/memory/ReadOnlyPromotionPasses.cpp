/*
 * Replaces memory that holds a known constant and is only read by private globals in constant
 * memory. One pass does this for stack slots in entry blocks that are filled by a single constant
 * store, the other for initialised globals in other address spaces. Both collect their candidates
 * before changing anything, create the new globals, and then let collectAndEraseValues move the
 * reads. The Forget callback drops erased values from the memory information that each pass builds
 * for itself.
 */
#include "passes/memory/ReadOnlyPromotionPasses.h"

#include "passes/memory/PointerUseReplacement.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <utility>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// The single store of a constant into the whole of A when every other use
// of A only reads; null otherwise.
StoreInst *findConstantFill(AllocaInst &A) {
  // A slot with a variable element count has no fixed type that a table could take.
  if (A.isArrayAllocation())
    return nullptr;
  Type *T = A.getAllocatedType();
  if (!(T->isStructTy() || T->isArrayTy()) || !hasOnlyScalarLeaves(T))
    return nullptr;
  // The position of the store relative to the loads is not checked. A load that runs before it
  // reads undefined contents, so the table's value will do there as well.
  StoreInst *Fill = nullptr;
  for (User *U : A.users()) {
    if (isa<LoadInst>(U))
      continue;
    if (isa<GEPOperator>(U)) {
      unsigned Uses = 0;
      if (!isOnlyLoadedThroughGEPs(U, Uses))
        return nullptr;
      continue;
    }
    // Refused are a store of A's own address, which lets it escape, a value that is not constant,
    // and a second store. Any other kind of user ends the search too.
    auto *Store = dyn_cast<StoreInst>(U);
    if (!Store || Store->getPointerOperand() != &A || !isa<Constant>(Store->getValueOperand()) ||
        Fill)
      return nullptr;
    Fill = Store;
  }
  return Fill;
}

} // namespace

PreservedAnalyses AllocaPromoteReadOnlyPass::run(Module &M, ModuleAnalysisManager &AM) {
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  ModuleMemoryInfo Memory(M, Info);
  auto Forget = [&Memory](Value *V) { forgetErasedPointer(Memory, V); };

  // Collected first, because erasing the fills would disturb the walk over the block.
  std::vector<std::pair<AllocaInst *, StoreInst *>> Candidates;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : F.getEntryBlock())
      if (auto *A = dyn_cast<AllocaInst>(&I))
        if (StoreInst *Fill = findConstantFill(*A))
          Candidates.emplace_back(A, Fill);
  }
  if (Candidates.empty())
    return PreservedAnalyses::all();

  DenseMap<Constant *, GlobalVariable *> Tables;
  std::vector<std::pair<AllocaInst *, GlobalVariable *>> Pairs;
  for (auto [A, Fill] : Candidates) {
    auto *Init = cast<Constant>(Fill->getValueOperand());
    // Equal constants are one object in LLVM, so slots with the same contents share a table, and
    // its type fits them all. Two such slots aligned to 4 and 16 bytes raise the table's alignment
    // from 1 to 4 and then to 16.
    GlobalVariable *&Table = Tables[Init];
    if (!Table)
      Table = new GlobalVariable(M, A->getAllocatedType(), /*isConstant=*/true,
                                 GlobalValue::PrivateLinkage, Init, "constTable", nullptr,
                                 GlobalValue::NotThreadLocal, addrspace::Constant,
                                 /*isExternallyInitialized=*/false);
    // The reads keep the alignment they were given for the stack slot.
    Table->setAlignment(std::max(Table->getAlign().valueOrOne(), A->getAlign()));
    // This has to be asked before the fill is erased: a slot with no other use can go with it, and
    // must not be kept in Pairs.
    bool OnlyTheFill = A->hasOneUse();
    {
      RecursiveValueEraser Eraser(1, Forget);
      Eraser.insert(Fill);
    }
    if (!OnlyTheFill)
      Pairs.emplace_back(A, Table);
  }
  for (auto [A, Table] : Pairs)
    collectAndEraseValues(A, Table, Forget);
  return preservedCFGAndAPIInfoUnlessChanged(true);
}

PreservedAnalyses GlobalPromoteReadOnlyPass::run(Module &M, ModuleAnalysisManager &AM) {
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  ModuleMemoryInfo Memory(M, Info);

  std::vector<GlobalVariable *> Candidates;
  for (GlobalVariable &G : M.globals()) {
    unsigned AS = G.getAddressSpace();
    // A weak definition may be replaced at link time, so its initialiser is not final, and without
    // an initialiser there is nothing to copy.
    if (G.use_empty() || G.hasWeakAnyLinkage() || AS == addrspace::Constant ||
        AS == addrspace::Local || !G.hasInitializer() || !Memory.isReadOnlyPointer(&G))
      continue;
    // A global already marked constant needs no further proof. Any other must be shown to be only
    // loaded before it is marked.
    if (!G.isConstant()) {
      SmallPtrSet<PHINode *, 8> Visited;
      if (!isOnlyLoadedThrough(&G, Visited))
        continue;
      G.setConstant(true);
    }
    Candidates.push_back(&G);
  }
  if (Candidates.empty())
    return PreservedAnalyses::all();

  std::vector<std::pair<GlobalVariable *, GlobalVariable *>> Pairs;
  for (auto It = Candidates.rbegin(); It != Candidates.rend(); ++It) {
    GlobalVariable *Old = *It;
    auto *New = new GlobalVariable(M, Old->getValueType(), /*isConstant=*/true,
                                   GlobalValue::PrivateLinkage, Old->getInitializer(), "", Old,
                                   Old->getThreadLocalMode(), addrspace::Constant,
                                   /*isExternallyInitialized=*/false);
    // The new global is created without a name and takes the old one's, since two globals of a
    // module cannot share a name.
    New->takeName(Old);
    New->setAlignment(Old->getAlign());
    Pairs.emplace_back(Old, New);
  }
  auto Forget = [&Memory](Value *V) { forgetErasedPointer(Memory, V); };
  for (auto [Old, New] : Pairs) {
    collectAndEraseValues(Old, New, Forget);
    // A user that could not be moved keeps the old global alive, and erasing it then would leave
    // that use dangling. The memory information is told first, while the pointer is still valid.
    if (Old->use_empty()) {
      Forget(Old);
      Old->eraseFromParent();
    }
  }
  return preservedCFGAndAPIInfoUnlessChanged(true);
}

} // namespace pxc
