//===- UnifyFunctionExitNodesWrapperPass.cpp - One exit block per function ===//
#include "target/Transforms/UnifyFunctionExitNodesWrapperPass.h"

#include "target/Analysis/APIInfo.h"

#include "llvm/Transforms/Utils/UnifyFunctionExitNodes.h"

using namespace llvm;

namespace pxc {

PreservedAnalyses UnifyFunctionExitNodesWrapperPass::run(Function &F, FunctionAnalysisManager &) {
  // The legacy pass asks for no analysis, so it runs without a manager.
  UnifyFunctionExitNodesLegacyPass MergeReturn;
  MergeReturn.runOnFunction(F);
  PreservedAnalyses PA;
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
