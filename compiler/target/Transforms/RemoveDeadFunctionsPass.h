//===- RemoveDeadFunctionsPass.h - Functions no entry point reaches -------===//
//
// Erases every function that no entry point reaches through calls and that
// has no use left; intrinsics and kernels stay. In OpenCL modules the
// module's defined global variables are made internal first.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class RemoveDeadFunctionsPass : public llvm::PassInfoMixin<RemoveDeadFunctionsPass> {
public:
  static llvm::StringRef name() { return "RemoveDeadFunctionsPass"; }
  // Everything preserved when there was nothing to remove or change;
  // otherwise APIInfoAnalysis and the CFG analyses.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
