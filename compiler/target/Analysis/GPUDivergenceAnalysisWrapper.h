//===- GPUDivergenceAnalysisWrapper.h - Divergence of a function ----------===//
//
// LLVM's GPU divergence analysis over the function's dominator and
// post-dominator trees, loops and the target's divergence sources. A function
// with irreducible control flow is not analysed: every value in it counts as
// divergent.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/Analysis/DivergenceAnalysis.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

// Declared in LLVM's namespace so that the pass managers print the bare
// class name.
class GPUDivergenceAnalysisWrapper : public AnalysisInfoMixin<GPUDivergenceAnalysisWrapper> {
  friend AnalysisInfoMixin<GPUDivergenceAnalysisWrapper>;
  static AnalysisKey Key;

public:
  using Result = DivergenceInfo;
  Result run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace llvm
