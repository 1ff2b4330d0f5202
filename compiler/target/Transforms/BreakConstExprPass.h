//===- BreakConstExprPass.h - Constant expressions into instructions ------===//
//
// The Polyvex writer translates instructions only, so every constant
// expression an instruction uses (also inside constant structures and
// vectors) becomes an instruction at the top of the function's entry block,
// one per distinct constant and function. Constant expressions that nothing
// uses afterwards are destroyed.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class BreakConstExprPass : public llvm::PassInfoMixin<BreakConstExprPass> {
public:
  static llvm::StringRef name() { return "BreakConstExprPass"; }
  // Everything preserved when nothing changed; otherwise the CFG analyses,
  // APIInfoAnalysis and CallGraphInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
