//===- InlineAnalysisPass.h - Decides which calls get inlined -------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Analyses the module's calls for inlining; true when it changed the module.
bool analyseInlining(llvm::Module &M);

class InlineAnalysisPass : public llvm::PassInfoMixin<InlineAnalysisPass> {
public:
  static llvm::StringRef name() { return "InlineAnalysisPass"; }
  // Nothing preserved after a change, everything otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
