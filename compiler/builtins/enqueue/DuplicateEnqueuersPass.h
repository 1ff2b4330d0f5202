//===- DuplicateEnqueuersPass.h - Enqueue code per child kernel -----------===//
//
// The generated enqueue functions ("::VEM:KernelEnqueue...") take the
// identifier of the kernel to launch as their "kernelID" parameter. Each
// identifier passed as a constant gets its own copy of the function with
// the identifier folded in, so the copy's reads of the child's images and
// sizes are specialised to that child.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class DuplicateEnqueuersPass : public llvm::PassInfoMixin<DuplicateEnqueuersPass> {
public:
  static llvm::StringRef name() { return "DuplicateEnqueuersPass"; }
  // Everything preserved when no call was redirected, else the CFG analyses.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
