//===- PipeSupportPass.h - Pipe built-ins ready for lowering ---------------===//
//
// OpenCL 2.0 pipes: the opaque pipe types get their concrete layout, every
// pipe built-in call gets a declaration whose generic pointer parameters
// take the address space of the object really passed, and work-group
// reservations receive the group's shared reservation state as two extra
// arguments.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Prepares the pipe built-ins of M; true when M declares a pipe type.
bool supportPipes(llvm::Module &M);

class PipeSupportPass : public llvm::PassInfoMixin<PipeSupportPass> {
public:
  static llvm::StringRef name() { return "PipeSupportPass"; }
  // Everything preserved without pipe types, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
