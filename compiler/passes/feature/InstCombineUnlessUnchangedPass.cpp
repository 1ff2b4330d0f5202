//===- InstCombineUnlessUnchangedPass.cpp - InstCombine past unchanged code ==//
#include "passes/feature/InstCombineUnlessUnchangedPass.h"

#include "llvm/Analysis/LoopInfo.h"

using namespace llvm;

namespace pxc {

AnalysisKey InstCombineFinishedAnalysis::Key;

PreservedAnalyses InstCombineUnlessUnchangedPass::run(Function &F, FunctionAnalysisManager &AM) {
  const bool HasLoopInfo = AM.getCachedResult<LoopAnalysis>(F) != nullptr;
  if (!FirstOfGroup && Trail->LastFinished == &F && Trail->HadLoopInfo == HasLoopInfo &&
      AM.getCachedResult<InstCombineFinishedAnalysis>(F))
    return PreservedAnalyses::all();
  PreservedAnalyses PA = Combine.run(F, AM);
  // The marker stands from here on: this run left F finished.
  AM.getResult<InstCombineFinishedAnalysis>(F);
  PA.preserve<InstCombineFinishedAnalysis>();
  Trail->LastFinished = &F;
  Trail->HadLoopInfo = HasLoopInfo;
  return PA;
}

} // namespace pxc
