/*
 * Splits a load through a pointer phi into one load per incoming edge and merges the results with
 * a value phi. The run first gathers the loads whose base object is unknown, then tests each one
 * and rewrites those that pass. The tests come first because the rewrite redirects branches and
 * erases both the load and the pointer phi.
 */
#include "passes/memory/ReplaceLoadsPass.h"

#include "passes/memory/FunctionMemoryInfo.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Whether L may be moved onto the incoming edges of its pointer phi H: L
// sits in H's block with nothing that may write memory before it, L is not
// atomic, and every incoming edge is a distinct branch or switch edge (an
// edge block per incoming entry must match one edge).
bool canMoveOntoEdges(LoadInst *L, PHINode *H) {
  // The pointer phi is erased afterwards, so L must be its single use. Sharing the block also
  // guarantees that the scan below arrives at L.
  if (L->isAtomic() || L->getParent() != H->getParent() || !H->hasOneUse())
    return false;
  for (Instruction *I = H->getParent()->getFirstNonPHI(); I != L; I = I->getNextNode())
    if (I->mayWriteToMemory())
      return false;
  SmallPtrSet<BasicBlock *, 8> Preds;
  for (BasicBlock *Pred : H->blocks()) {
    Instruction *Term = Pred->getTerminator();
    if (!Preds.insert(Pred).second || !(isa<BranchInst>(Term) || isa<SwitchInst>(Term)))
      return false;
    unsigned Edges = 0;
    for (BasicBlock *Succ : successors(Pred))
      Edges += Succ == H->getParent();
    if (Edges != 1)
      return false;
  }
  return true;
}

void moveOntoEdges(LoadInst *L, PHINode *H, ModuleMemoryInfo &Memory) {
  BasicBlock *Join = H->getParent();
  Function &F = *Join->getParent();
  SmallVector<PHINode *, 8> Phis;
  for (PHINode &Phi : Join->phis())
    Phis.push_back(&Phi);

  PHINode *Merged = PHINode::Create(L->getType(), H->getNumIncomingValues(), "", H);
  for (unsigned I = 0, E = H->getNumIncomingValues(); I < E; ++I) {
    Value *Pointer = H->getIncomingValue(I);
    BasicBlock *Pred = H->getIncomingBlock(I);
    // Pred may have other successors; a block of its own makes the load run only when this edge is
    // taken.
    BasicBlock *Edge = BasicBlock::Create(F.getContext(), "", &F, Join);
    auto *Load = new LoadInst(L->getType(), Pointer, "", L->isVolatile(), L->getAlign(), Edge);
    BranchInst::Create(Join, Edge);
    Merged->addIncoming(Load, Edge);
    Pred->getTerminator()->replaceSuccessorWith(Join, Edge);
    // Edge replaces Pred as the predecessor of Join, so the phis there must name it, H included.
    for (PHINode *Phi : Phis) {
      int Index = Phi->getBasicBlockIndex(Pred);
      if (Index >= 0)
        Phi->setIncomingBlock(Index, Edge);
    }
  }
  L->replaceAllUsesWith(Merged);
  forgetErasedPointer(Memory, L);
  forgetErasedPointer(Memory, H);
  // L uses H and therefore has to go first.
  L->eraseFromParent();
  H->eraseFromParent();
}

} // namespace

PreservedAnalyses ReplaceLoadsPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (F.isDeclaration() || F.empty())
    return PreservedAnalyses::all();
  FunctionMemoryInfo Facts(F, AM);
  if (!Facts.memory())
    return PreservedAnalyses::all();

  // Collected up front, since moving a load adds blocks and erases instructions.
  SmallVector<LoadInst *, 16> Loads;
  for (Instruction &I : instructions(F))
    if (auto *Load = dyn_cast<LoadInst>(&I);
        Load && !Facts.memory()->getBaseObject(Load->getPointerOperand()))
      Loads.push_back(Load);

  bool Changed = false;
  for (LoadInst *L : Loads) {
    auto *H = dyn_cast<PHINode>(L->getPointerOperand());
    if (!H || !canMoveOntoEdges(L, H))
      continue;
    moveOntoEdges(L, H, *Facts.memory());
    Changed = true;
  }
  return preservedAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
