//===- ForceNoContractPass.cpp - Exact arithmetic for precise variables ---===//
#include "passes/feature/ForceNoContractPass.h"

#include "passes/feature/NoContractPropagator.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/SpvDecorations.h"

#include "target/Utils/PassReporting.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr unsigned NoContractionDecoration = 59;

// Pushes the actual argument of every direct call that passes a value for
// one of the reached formal arguments; true when anything new was pushed.
bool pushCallSiteArguments(const ArgumentSet &Reached, ValueWorklist &Work) {
  bool Pushed = false;
  for (Argument *Formal : Reached) {
    Function *F = Formal->getParent();
    for (User *U : F->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != F || Formal->getArgNo() >= Call->arg_size())
        continue;
      Pushed |= Work.push(Call->getArgOperand(Formal->getArgNo()));
    }
  }
  return Pushed;
}

} // namespace

bool forceNoContract(Module &M) {
  NoContractPropagator Propagator;
  for (GlobalVariable &G : M.globals()) {
    if (!getSpvDecoration(&G, NoContractionDecoration))
      continue;
    ValueWorklist Work;
    Work.push(&G);
    ArgumentSet Reached;
    do {
      Reached.clear();
      Propagator.propagate(Work, Reached);
    } while (pushCallSiteArguments(Reached, Work));
  }
  return Propagator.changed();
}

PreservedAnalyses ForceNoContractPass::run(Module &M, ModuleAnalysisManager &AM) {
  // Asked for so that later passes find it ready.
  AM.getResult<APIInfoAnalysis>(M);
  return preservedCFGAndAPIInfoUnlessChanged(forceNoContract(M));
}

} // namespace pxc
