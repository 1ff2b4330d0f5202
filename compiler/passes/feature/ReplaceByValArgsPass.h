//===- ReplaceByValArgsPass.h - Private copies of by-value arguments ------===//
//
// A kernel's aggregate passed by value arrives as a byval pointer; the
// kernel works on a private copy of it, filled at the kernel's start.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Gives each byval parameter of entry function F its copy; true when any
// parameter got one.
bool replaceByValArgs(llvm::Function &F);

class ReplaceByValArgsPass : public llvm::PassInfoMixin<ReplaceByValArgsPass> {
public:
  static llvm::StringRef name() { return "ReplaceByValArgsPass"; }
  // Everything preserved when nothing changed, else the CFG analyses,
  // APIInfoAnalysis and CallGraphInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
