//===- UnifyFunctionExitNodesWrapperPass.h - One exit block per function --===//
//
// Runs LLVM's "mergereturn" on a function: afterwards it has at most one
// block ending in unreachable ("UnifiedUnreachableBlock") and at most one
// returning block ("UnifiedReturnBlock", with the phi "UnifiedRetVal" when
// it returns a value).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class UnifyFunctionExitNodesWrapperPass
    : public llvm::PassInfoMixin<UnifyFunctionExitNodesWrapperPass> {
public:
  static llvm::StringRef name() { return "UnifyFunctionExitNodesWrapperPass"; }
  // Preserves APIInfoAnalysis only, whether or not anything changed.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
