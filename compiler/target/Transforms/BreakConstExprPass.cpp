//===- BreakConstExprPass.cpp - Constant expressions into instructions ----===//
#include "target/Transforms/BreakConstExprPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Transforms/ConstantExprUtils.h"

#include "target/Utils/PassReporting.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Destroys the constants of Memo that nothing uses any more. A constant
// can keep the ones it was built from alive; they were memoised before it,
// so sweeping backwards frees a whole chain at once. Sweeps repeat until
// one destroys nothing.
static void destroyUnusedConstants(ConstantInstructionMap &Memo) {
  SmallVector<Constant *, 16> Left;
  for (auto &Entry : Memo)
    Left.push_back(Entry.first);
  bool Destroyed = true;
  while (Destroyed) {
    Destroyed = false;
    for (Constant *&C : llvm::reverse(Left))
      if (C && C->use_empty() && !C->isUsedByMetadata()) {
        C->destroyConstant();
        C = nullptr;
        Destroyed = true;
      }
  }
  Memo.clear();
}

static bool breakConstantExpressions(Function &F) {
  ConstantUseWorklist Worklist;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      // Debug intrinsics keep their operands; landing-pad clauses must stay
      // constants.
      if (isa<DbgInfoIntrinsic>(I) || isa<LandingPadInst>(I))
        continue;
      breakConstantExprOperands(I, Worklist);
    }
  if (Worklist.empty())
    return false;

  Instruction *InsertBefore = &*F.getEntryBlock().getFirstInsertionPt();
  ConstantInstructionMap Memo;
  bool Changed = false;
  while (!Worklist.empty()) {
    Use *U = Worklist.pop_back_val();
    Value *Replacement = expandConstantExpr(cast<Constant>(U->get()), InsertBefore, Memo);
    if (Replacement != U->get()) {
      U->set(Replacement);
      Changed = true;
    }
  }
  destroyUnusedConstants(Memo);
  return Changed;
}

// Destroys the constant expressions over G that nothing uses.
static bool destroyDeadConstantsOver(GlobalVariable &G) {
  bool Changed = false;
  bool Again = true;
  while (Again) {
    Again = false;
    for (User *U : G.users())
      if (auto *CE = dyn_cast<ConstantExpr>(U))
        if (destroyDeadConstant(CE)) {
          // G's user list changed: start again from its first user.
          Changed = Again = true;
          break;
        }
  }
  return Changed;
}

PreservedAnalyses BreakConstExprPass::run(Module &M, ModuleAnalysisManager &) {
  bool Changed = false;
  for (Function &F : M)
    if (!F.isDeclaration())
      Changed |= breakConstantExpressions(F);
  for (GlobalVariable &G : M.globals())
    Changed |= destroyDeadConstantsOver(G);
  return preservedCFGAPIInfoAndCallGraphUnlessChanged(Changed);
}

} // namespace pxc
