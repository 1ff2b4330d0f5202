//===- ReplaceLoadsPass.h - Loads through pointer phis, per edge ----------===//
//
// A load whose pointer is a phi of several pointers cannot be traced to one
// memory object. The load is pushed onto the incoming edges instead: each
// incoming pointer is loaded in a new block on its edge and a phi merges the
// values, so every new load has a single pointer whose base may be known.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class ReplaceLoadsPass : public llvm::PassInfoMixin<ReplaceLoadsPass> {
public:
  static llvm::StringRef name() { return "ReplaceLoadsPass"; }
  // Preserves only APIInfoAnalysis after a change (new blocks), every
  // analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
