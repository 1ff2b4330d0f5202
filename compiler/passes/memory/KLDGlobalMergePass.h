//===- KLDGlobalMergePass.h - Constant tables of one scalar type merged ---===//
//
// Constant tables in constant memory that share a scalar element type are
// packed into one constant structure, "MergedGlobal", so that constant
// memory holds one object per element type; every use reads its table as a
// member of the merged global.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class KLDGlobalMergePass : public llvm::PassInfoMixin<KLDGlobalMergePass> {
public:
  static llvm::StringRef name() { return "KLDGlobalMergePass"; }
  // Preserves only the CFG analyses after a merge, every analysis
  // otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
