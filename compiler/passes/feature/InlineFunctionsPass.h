//===- InlineFunctionsPass.h - Which functions disappear into callers -----===//
//
// Decides inlining for the always-inliner that follows: functions that must
// or should disappear into their callers get alwaysinline, and a function
// called once from some callers and several times from others gets an
// alwaysinline duplicate ("__inline_duplicate") for the single calls.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class APIInfo;

// Marks and duplicates in sweeps until one changes nothing; true when any
// sweep changed something.
bool decideInlining(llvm::Module &M, const APIInfo &API);

class InlineFunctionsPass : public llvm::PassInfoMixin<InlineFunctionsPass> {
public:
  static llvm::StringRef name() { return "InlineFunctionsPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
