//===- RemoveDeadFunctionsPass.cpp - Functions no entry point reaches -----===//
#include "target/Transforms/RemoveDeadFunctionsPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Transforms/ConstantExprUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// OpenCL programs are whole programs: their global variables need not be
// visible outside. Declarations (extern globals) and LLVM's own globals
// (llvm.used, llvm.global.annotations, with appending linkage) keep theirs.
static bool internaliseGlobals(Module &M) {
  bool Changed = false;
  for (GlobalVariable &G : M.globals()) {
    if (G.isDeclaration() || G.getName().startswith("llvm."))
      continue;
    if (G.hasWeakAnyLinkage() || G.hasInternalLinkage())
      continue;
    G.setLinkage(GlobalValue::InternalLinkage);
    G.setVisibility(GlobalValue::DefaultVisibility);
    G.setDSOLocal(true);
    Changed = true;
  }
  return Changed;
}

PreservedAnalyses RemoveDeadFunctionsPass::run(Module &M, ModuleAnalysisManager &AM) {
  const APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  const CallGraphInfo &CallGraph = AM.getResult<CallGraphInfoAnalysis>(M);

  bool Changed = false;
  if (Info.getKind() == API_OpenCL)
    Changed |= internaliseGlobals(M);

  SmallPtrSet<Function *, 16> Live;
  for (Function *Entry : Info.entryPoints) {
    Live.insert(Entry);
    for (Function *Reached : CallGraph.getReachableFunctions(Entry))
      Live.insert(Reached);
  }
  // Kernels enqueued from the device are named by metadata only; the
  // analysis result we keep refers to them.
  for (Function *Kernel : Info.kernels)
    Live.insert(Kernel);

  // Intrinsics by name (llvm.zyt. ones included): their declarations stay.
  SmallVector<Function *, 5> Candidates;
  for (Function &F : M)
    if (!F.isIntrinsic() && !Live.count(&F))
      Candidates.push_back(&F);
  bool HadCandidates = !Candidates.empty();

  for (Function *Entry : Info.entryPoints)
    Changed |= dropDeadConstantUsers(*Entry);

  // Erasing a function can free the candidates only it used: scan again
  // after any erasure, until a scan erases nothing. (Which scan erases a
  // function does not show; only whether it goes.)
  bool Erased = true;
  while (Erased) {
    Erased = false;
    llvm::erase_if(Candidates, [&](Function *F) {
      dropDeadConstantUsers(*F);
      if (!F->use_empty())
        return false;
      F->eraseFromParent();
      Erased = true;
      return true;
    });
  }

  if (!HadCandidates && !Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<APIInfoAnalysis>();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
