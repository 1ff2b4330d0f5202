/*
 * Drives PointerCastLowering over a whole module. Globals come first, then the arguments and the
 * allocas of each function with a body; candidates are tracked at offset zero, and the worklist is
 * drained after each batch, before the next one is gathered. finish has to come last, since it
 * erases what the rewrites have left behind.
 */
#include "passes/memory/NewLowerPointerCastsPass.h"

#include "passes/memory/PointerCastLowering.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

PreservedAnalyses NewLowerPointerCastsPass::run(Module &M, ModuleAnalysisManager &AM) {
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  ModuleMemoryInfo Memory(M, Info);
  PointerCastLowering Lowering(M, Memory, Info.getKind());

  for (GlobalVariable &G : M.globals())
    if (needsPointerLowering(&G, Memory))
      Lowering.trackPointer(&G);
  Lowering.processWorklist();

  // Clones made on the way are appended to the module and walked too.
  for (Function &F : M) {
    if (F.isDeclaration() || F.isIntrinsic())
      continue;
    for (Argument &A : F.args())
      if (A.getType()->isPointerTy() && needsPointerLowering(&A, Memory))
        Lowering.trackPointer(&A);
    Lowering.processWorklist();
    SmallVector<AllocaInst *, 8> Allocas;
    for (Instruction &I : instructions(F))
      if (auto *Alloca = dyn_cast<AllocaInst>(&I); Alloca && needsPointerLowering(Alloca, Memory))
        Allocas.push_back(Alloca);
    for (AllocaInst *Alloca : Allocas)
      Lowering.trackPointer(Alloca);
    Lowering.processWorklist();
  }
  Lowering.finish();

  // Tracking a candidate counts as a change even when none of its uses needed a rewrite, so the
  // report errs towards dropping analyses.
  if (!Lowering.trackedAny())
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
