//===- UniqueFunctionCallsPass.h - Each function belongs to one kernel ----===//
//
// A defined function reached from several kernels is copied for every
// kernel after the first that reaches it (the copy is named after the
// function and the kernel), and each kernel's calls go to its own copies,
// so that later passes can specialise a function for one kernel's facts.
//
// The finished enqueue bodies and the control-buffer bodies they call are
// copied too, though the writer would translate a shared body once per
// kernel alike: each kernel's copy is what the second range-word fold, the
// interprocedural constant propagation and the inlining of a body called
// once specialise, and sharing them makes the enqueuing kernels' code
// larger.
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
