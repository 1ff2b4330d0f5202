//===- TessControlLoopPass.h - Loops of tessellation-control shaders ------===//
//
// Works on each entry point of the module with its post-dominator tree.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class PostDominatorTree;
} // namespace llvm

namespace pxc {

class APIInfo;

// Rewrites the tessellation-control loops of the entry point F; true when
// it changed F.
bool rewriteTessControlLoops(llvm::Function &F, APIInfo &Info, llvm::PostDominatorTree &PDT);

class TessControlLoopPass : public llvm::PassInfoMixin<TessControlLoopPass> {
public:
  static llvm::StringRef name() { return "TessControlLoopPass"; }
  // Nothing preserved when any entry point changed, everything otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
