//===- RepeatedIfRewritePass.h - Thread chains of flag tests --------------===//
//
// A flag-test block holds only an i1 phi and a conditional branch on it.
// Arriving from the block before it in a chain, the phi is false, so the
// branch takes its false edge: every block of such a chain can jump
// straight to the false successor of the chain's last block.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class BasicBlock;
} // namespace llvm

namespace pxc {

// B when B is a flag-test block whose phi is false when coming from P,
// else null.
llvm::BasicBlock *isFlagTestBlock(llvm::BasicBlock *B, llvm::BasicBlock *P);

// Threads F's chains of flag tests; true when an edge moved.
bool rewriteRepeatedIfs(llvm::Function &F);

class RepeatedIfRewritePass : public llvm::PassInfoMixin<RepeatedIfRewritePass> {
public:
  static llvm::StringRef name() { return "RepeatedIfRewritePass"; }
  // Everything preserved when nothing changed, else APIInfoAnalysis and
  // CallGraphInfoAnalysis (the control flow changed).
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
