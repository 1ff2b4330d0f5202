//===- LeanAlwaysInlinerPass.cpp - The always-inliner without profile upkeep =//
#include "passes/feature/LeanAlwaysInlinerPass.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/InlineAdvisor.h"
#include "llvm/Analysis/InlineCost.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/Analysis/ProfileSummaryInfo.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ModuleUtils.h"

using namespace llvm;

namespace pxc {
namespace {

// The inliner reads the callee's alias analysis only to scope the accesses
// through noalias parameters.
bool mayReadAliasAnalysis(const CallBase &Call, const Function &Callee) {
  for (const Argument &Arg : Callee.args())
    if (Call.paramHasAttr(Arg.getArgNo(), Attribute::NoAlias))
      return true;
  return false;
}

} // namespace

PreservedAnalyses LeanAlwaysInlinerPass::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto GetAssumptionCache = [&](Function &F) -> AssumptionCache & {
    return FAM.getResult<AssumptionAnalysis>(F);
  };
  ProfileSummaryInfo &PSI = MAM.getResult<ProfileSummaryAnalysis>(M);

  // With profile counts the inliner scales them by the block frequencies
  // LLVM's pass keeps for every caller it inlines into: then this pass keeps
  // them too, and the alias analyses with them.
  const bool Profiled =
      any_of(M, [](const Function &F) { return F.hasProfileData(/*IncludeSynthetic=*/true); });

  SmallSetVector<CallBase *, 16> Calls;
  SmallVector<Function *, 16> InlinedFunctions;
  bool Changed = false;
  for (Function &F : M) {
    if (F.isPresplitCoroutine() || F.isDeclaration() || !isInlineViable(F).isSuccess())
      continue;
    Calls.clear();
    for (User *U : F.users())
      if (auto *Call = dyn_cast<CallBase>(U))
        if (Call->getCalledFunction() == &F && Call->hasFnAttr(Attribute::AlwaysInline))
          Calls.insert(Call);

    for (CallBase *Call : Calls) {
      Function &Caller = *Call->getCaller();
      OptimizationRemarkEmitter ORE(&Caller);
      Optional<InlineCost> Cost = shouldInline(
          *Call, [](CallBase &) { return InlineCost::getAlways("always inline attribute"); }, ORE);
      emitInlinedIntoBasedOnCost(ORE, Call->getDebugLoc(), Call->getParent(), F, Caller, *Cost,
                                 /*ForProfileContext=*/false, "inline");

      InlineFunctionInfo Info(/*cg=*/nullptr, GetAssumptionCache, &PSI,
                              Profiled ? &FAM.getResult<BlockFrequencyAnalysis>(Caller) : nullptr,
                              Profiled ? &FAM.getResult<BlockFrequencyAnalysis>(F) : nullptr);
      AAResults *CalleeAA =
          Profiled || mayReadAliasAnalysis(*Call, F) ? &FAM.getResult<AAManager>(F) : nullptr;
      // A call that fails to inline stays; the attributes merge all the same,
      // as in LLVM's pass.
      (void)InlineFunction(*Call, Info, CalleeAA, InsertLifetime);
      AttributeFuncs::mergeAttributesForInlining(Caller, F);
      Changed = true;
    }
    // Erased below once the whole module is walked, if nothing uses it.
    if (F.hasFnAttribute(Attribute::AlwaysInline))
      InlinedFunctions.push_back(&F);
  }

  erase_if(InlinedFunctions, [](Function *F) {
    F->removeDeadConstantUsers();
    return !F->isDefTriviallyDead();
  });
  // A function in a comdat goes only with its whole comdat.
  auto NonComdat = partition(InlinedFunctions, [](const Function *F) { return F->hasComdat(); });
  for (Function *F : make_range(NonComdat, InlinedFunctions.end())) {
    M.getFunctionList().erase(F);
    Changed = true;
  }
  InlinedFunctions.erase(NonComdat, InlinedFunctions.end());
  if (!InlinedFunctions.empty()) {
    filterDeadComdatFunctions(InlinedFunctions);
    for (Function *F : InlinedFunctions) {
      M.getFunctionList().erase(F);
      Changed = true;
    }
  }
  return Changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

} // namespace pxc
