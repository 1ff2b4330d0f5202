//===- GPUDivergenceAnalysisWrapper.cpp - Divergence of a function --------===//
#include "target/Analysis/GPUDivergenceAnalysisWrapper.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Dominators.h"

using namespace llvm;

namespace pxc {

AnalysisKey GPUDivergenceAnalysisWrapper::Key;

DivergenceInfo GPUDivergenceAnalysisWrapper::run(Function &F, FunctionAnalysisManager &FAM) {
  auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  auto &PDT = FAM.getResult<PostDominatorTreeAnalysis>(F);
  auto &LI = FAM.getResult<LoopAnalysis>(F);
  auto &TTI = FAM.getResult<TargetIRAnalysis>(F);
  // Not known to be reducible: DivergenceInfo checks and, for irreducible
  // control flow, calls everything divergent.
  return DivergenceInfo(F, DT, PDT, LI, TTI, /*KnownReducible=*/false);
}

} // namespace pxc
