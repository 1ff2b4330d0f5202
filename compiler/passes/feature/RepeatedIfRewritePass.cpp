//===- RepeatedIfRewritePass.cpp - Thread chains of flag tests ------------===//
#include "passes/feature/RepeatedIfRewritePass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

BranchInst *conditionalBranch(BasicBlock *BB) {
  auto *Br = dyn_cast<BranchInst>(BB->getTerminator());
  return Br && Br->isConditional() ? Br : nullptr;
}

// A chain of flag tests from a start block: every block but the last,
// which branches into the next one, and the last.
struct FlagTestChain {
  SmallSetVector<BasicBlock *, 4> Members;
  BasicBlock *Last = nullptr;
  BasicBlock *Target = nullptr;
};

// Follows the chain from S. Arriving from the chain, a member's flag is
// false, so beyond S only false edges lead on. False when the chain runs
// into itself.
bool followChain(BasicBlock *S, FlagTestChain &Chain) {
  BasicBlock *K = S;
  while (BranchInst *Br = conditionalBranch(K)) {
    BasicBlock *Next = nullptr;
    if (K == S)
      Next = isFlagTestBlock(Br->getSuccessor(0), K);
    if (!Next)
      Next = isFlagTestBlock(Br->getSuccessor(1), K);
    if (!Next)
      break;
    if (Next == K || Chain.Members.count(K))
      return false;
    Chain.Members.insert(K);
    Chain.Target = cast<BranchInst>(Next->getTerminator())->getSuccessor(1);
    K = Next;
  }
  Chain.Last = K;
  return true;
}

// The successor slot of M's branch that leads into the chain.
unsigned chainSlot(BasicBlock *M, BasicBlock *S, const FlagTestChain &Chain) {
  if (M != S)
    return 1;
  BasicBlock *OnTrue = conditionalBranch(S)->getSuccessor(0);
  return OnTrue == Chain.Last || Chain.Members.count(OnTrue) ? 0 : 1;
}

// Whether each member can take the target's phi values that the last
// block gives: a member that already branches to the target must already
// give the same values.
bool targetPhisAgree(const FlagTestChain &Chain) {
  for (PHINode &Phi : Chain.Target->phis()) {
    Value *FromLast = Phi.getIncomingValueForBlock(Chain.Last);
    for (BasicBlock *M : Chain.Members) {
      int Index = Phi.getBasicBlockIndex(M);
      if (Index >= 0 && Phi.getIncomingValue(Index) != FromLast)
        return false;
    }
  }
  return true;
}

void threadChain(BasicBlock *S, const FlagTestChain &Chain) {
  BasicBlock *T = Chain.Target;
  SmallDenseMap<PHINode *, Value *, 8> FromLast;
  for (PHINode &Phi : T->phis())
    FromLast[&Phi] = Phi.getIncomingValueForBlock(Chain.Last);
  for (BasicBlock *M : Chain.Members) {
    BranchInst *Br = conditionalBranch(M);
    unsigned Slot = chainSlot(M, S, Chain);
    BasicBlock *Old = Br->getSuccessor(Slot);
    Old->removePredecessor(M);
    Br->setSuccessor(Slot, T);
    // The removal may fold phis: read T's phis again.
    for (PHINode &Phi : T->phis()) {
      auto Known = FromLast.find(&Phi);
      if (Known != FromLast.end())
        Phi.addIncoming(Known->second, M);
    }
  }
}

} // namespace

BasicBlock *isFlagTestBlock(BasicBlock *B, BasicBlock *P) {
  if (B->size() != 2)
    return nullptr;
  auto *Phi = dyn_cast<PHINode>(&B->front());
  BranchInst *Br = conditionalBranch(B);
  if (!Phi || !Br || !Phi->getType()->isIntegerTy(1) || Phi->getNumIncomingValues() != 2)
    return nullptr;
  int Index = Phi->getBasicBlockIndex(P);
  auto *FromP = Index >= 0 ? dyn_cast<ConstantInt>(Phi->getIncomingValue(Index)) : nullptr;
  if (!FromP || !FromP->isZero())
    return nullptr;
  if (!Phi->hasOneUse() || Br->getCondition() != Phi)
    return nullptr;
  return B;
}

bool rewriteRepeatedIfs(Function &F) {
  bool Changed = false;
  bool Rewrote = true;
  while (Rewrote) {
    Rewrote = false;
    for (BasicBlock &S : F) {
      FlagTestChain Chain;
      if (!followChain(&S, Chain) || Chain.Members.empty() || !targetPhisAgree(Chain))
        continue;
      threadChain(&S, Chain);
      Changed = Rewrote = true;
      break;
    }
  }
  return Changed;
}

PreservedAnalyses RepeatedIfRewritePass::run(Function &F, FunctionAnalysisManager &) {
  if (!rewriteRepeatedIfs(F))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<APIInfoAnalysis>();
  PA.preserve<CallGraphInfoAnalysis>();
  return PA;
}

} // namespace pxc
