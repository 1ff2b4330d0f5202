//===- InlineAnalysisPass.h - Inlining where constants fold ---------------===//
//
// A call is inlined when some two-operand arithmetic instruction of its
// callee takes, among its operands, only parameters that are constant at
// that call: inlined, the instruction folds.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Inlines the module's calls whose constants fold; true when one was.
bool analyseInlining(llvm::Module &M);

class InlineAnalysisPass : public llvm::PassInfoMixin<InlineAnalysisPass> {
public:
  static llvm::StringRef name() { return "InlineAnalysisPass"; }
  // Nothing preserved after a change, everything otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
