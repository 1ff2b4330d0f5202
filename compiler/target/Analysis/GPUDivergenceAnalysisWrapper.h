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

namespace pxc {

class GPUDivergenceAnalysisWrapper : public llvm::AnalysisInfoMixin<GPUDivergenceAnalysisWrapper> {
  friend llvm::AnalysisInfoMixin<GPUDivergenceAnalysisWrapper>;
  static llvm::AnalysisKey Key;

public:
  using Result = llvm::DivergenceInfo;
  // The name the pass managers print.
  static llvm::StringRef name() { return "GPUDivergenceAnalysisWrapper"; }
  Result run(llvm::Function &F, llvm::FunctionAnalysisManager &FAM);
};

} // namespace pxc
