//===- ForceMediumPrecisionPass.h - Medium precision for fragment outputs -===//
//
// Marks every floating-point operation that contributes to a fragment
// output with "mediumPrecision", but only when every contribution comes
// from resources, fragment inputs, constants, arguments and calls of
// functions that are not private; otherwise nothing is marked.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Marks the contributions to M's fragment outputs; true when any
// operation was marked.
bool forceMediumPrecision(llvm::Module &M);

class ForceMediumPrecisionPass : public llvm::PassInfoMixin<ForceMediumPrecisionPass> {
public:
  static llvm::StringRef name() { return "ForceMediumPrecisionPass"; }
  // Everything preserved when nothing was marked, else the control-flow
  // analyses, APIInfoAnalysis and CallGraphInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
