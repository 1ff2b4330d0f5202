//===- RewriteToAsyncCopyPass.h - Copies into asynchronous copies ---------===//
//
// In a one-dimensional work-group of at most 128 work-items, the copy in
// which every work-item moves one element from global to local memory, at
// addresses indexed by its local x id, becomes one asynchronous block copy
// of as many elements as the group has work-items.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class RewriteToAsyncCopyPass : public llvm::PassInfoMixin<RewriteToAsyncCopyPass> {
public:
  static llvm::StringRef name() { return "RewriteToAsyncCopyPass"; }
  // Only the CFG analyses stay valid after a rewrite: instructions the
  // divergence result knows are gone.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
