//===- DoubleSupportPass.h - 64-bit floating-point emulation --------------===//
//
// The core has no double-precision unit: double operations and calls are
// rewritten into calls of the emulation library.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class APIInfo;

// Rewrites the double-precision operations and calls of M; true when it
// changed the module.
bool emulateDoublePrecision(llvm::Module &M, APIInfo &Info);

class DoubleSupportPass : public llvm::PassInfoMixin<DoubleSupportPass> {
public:
  static llvm::StringRef name() { return "DoubleSupportPass"; }
  // Nothing preserved after a change, everything otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
