//===- DuplicateKernelsPass.h - Plain-function twins of called kernels ----===//
//
// OpenCL lets a kernel call another kernel as a function. Every kernel that
// is used inside the module gets a "_duplicate" twin under the default
// calling convention: the kernel stays an entry point, its callers (and
// stored addresses) take the twin.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class APIInfo;

// Removes each kernel's unreachable blocks and twins the used ones; true
// when it changed the module.
bool duplicateKernels(const APIInfo &Info);

class DuplicateKernelsPass : public llvm::PassInfoMixin<DuplicateKernelsPass> {
public:
  static llvm::StringRef name() { return "DuplicateKernelsPass"; }
  // Everything preserved when nothing changed, else only APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
