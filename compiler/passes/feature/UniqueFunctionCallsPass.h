//===- UniqueFunctionCallsPass.h - Each function belongs to one kernel ----===//
//
// A defined function reached from several kernels is copied for every
// kernel after the first that reaches it (the copy is named after the
// function and the kernel), and each kernel's calls go to its own copies,
// so that later passes can specialise a function for one kernel's facts.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class APIInfo;

// Copies and redirects; true when any copy was made.
bool uniqueFunctionCalls(llvm::Module &M, const APIInfo &API);

class UniqueFunctionCallsPass : public llvm::PassInfoMixin<UniqueFunctionCallsPass> {
public:
  static llvm::StringRef name() { return "UniqueFunctionCallsPass"; }
  // Everything preserved when no copy was made, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
