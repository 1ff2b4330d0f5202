//===- RewriteToAsyncCopyPass.cpp - Copies into asynchronous copies -------===//
#include "passes/feature/RewriteToAsyncCopyPass.h"

#include "target/Analysis/GPUDivergenceAnalysisWrapper.h"

#include "llvm/Analysis/PostDominators.h"

using namespace llvm;

namespace pxc {

void rewriteToAsyncCopies(Function &, PostDominatorTree &, DivergenceInfo &) {
  // No copy is rewritten yet: the function is left as it is.
}

PreservedAnalyses RewriteToAsyncCopyPass::run(Function &F, FunctionAnalysisManager &AM) {
  // A declaration has no blocks to analyse.
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  PostDominatorTree &PDT = AM.getResult<PostDominatorTreeAnalysis>(F);
  DivergenceInfo &Divergence = AM.getResult<GPUDivergenceAnalysisWrapper>(F);
  rewriteToAsyncCopies(F, PDT, Divergence);
  return PreservedAnalyses::all();
}

} // namespace pxc
