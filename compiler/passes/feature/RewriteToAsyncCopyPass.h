//===- RewriteToAsyncCopyPass.h - Copies into asynchronous copies ---------===//
//
// Works on one function with its post-dominator tree and its divergence.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class DivergenceInfo;
class PostDominatorTree;
} // namespace llvm

namespace pxc {

// Rewrites the copies of F into asynchronous copies.
void rewriteToAsyncCopies(llvm::Function &F, llvm::PostDominatorTree &PDT,
                          llvm::DivergenceInfo &Divergence);

class RewriteToAsyncCopyPass : public llvm::PassInfoMixin<RewriteToAsyncCopyPass> {
public:
  static llvm::StringRef name() { return "RewriteToAsyncCopyPass"; }
  // Every analysis is reported preserved.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
