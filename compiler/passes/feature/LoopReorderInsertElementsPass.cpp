//===- LoopReorderInsertElementsPass.cpp - Invariant lanes first ----------===//
#include "passes/feature/LoopReorderInsertElementsPass.h"

#include "target/Analysis/APIInfo.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"

using namespace llvm;

namespace pxc {
namespace {

const ConstantInt *constantIndex(const InsertElementInst &I) {
  return dyn_cast<ConstantInt>(I.getOperand(2));
}

// I inserts an invariant element at a constant lane into a vector that an
// insertelement of the loop built by inserting a varying element at another
// constant lane: swap the two. Returns whether it did.
bool swapWithVaryingInsert(Loop &L, InsertElementInst &I) {
  const ConstantInt *D = constantIndex(I);
  Value *X = I.getOperand(1);
  auto *J = dyn_cast<InsertElementInst>(I.getOperand(0));
  if (!D || !L.isLoopInvariant(X) || !J || !L.contains(J))
    return false;
  const ConstantInt *C = constantIndex(*J);
  Value *Y = J->getOperand(1);
  if (!C || C->getValue() == D->getValue() || L.isLoopInvariant(Y))
    return false;
  auto *Invariant = InsertElementInst::Create(J->getOperand(0), X, I.getOperand(2), "", J);
  auto *Varying = InsertElementInst::Create(Invariant, Y, J->getOperand(2), "", J);
  I.replaceAllUsesWith(Varying);
  I.eraseFromParent();
  if (J->use_empty())
    J->eraseFromParent();
  return true;
}

// One rewrite in BB, scanning from its first instruction.
bool rewriteOnce(Loop &L, BasicBlock &BB) {
  for (Instruction &I : BB)
    if (auto *Insert = dyn_cast<InsertElementInst>(&I); Insert && swapWithVaryingInsert(L, *Insert))
      return true;
  return false;
}

} // namespace

bool reorderLoopInsertElements(Loop &L) {
  bool Changed = false;
  for (BasicBlock *BB : L.blocks())
    while (rewriteOnce(L, *BB))
      Changed = true;
  return Changed;
}

PreservedAnalyses LoopReorderInsertElementsPass::run(Loop &L, LoopAnalysisManager &,
                                                     LoopStandardAnalysisResults &, LPMUpdater &) {
  if (!reorderLoopInsertElements(L))
    return PreservedAnalyses::all();
  PreservedAnalyses PA = getLoopPassPreservedAnalyses();
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
