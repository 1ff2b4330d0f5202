//===- ReadOnlyPromotionPasses.h - Read-only data into constant memory ----===//
//
// Data that is only read belongs in constant memory rather than in private
// registers or writable global memory.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// A stack aggregate of scalars filled once with a constant in the entry
// block and otherwise only loaded becomes a read of a private constant
// global "constTable" (one per distinct constant).
class AllocaPromoteReadOnlyPass : public llvm::PassInfoMixin<AllocaPromoteReadOnlyPass> {
public:
  static llvm::StringRef name() { return "AllocaPromoteReadOnlyPass"; }
  // Preserves the CFG analyses and APIInfoAnalysis after a change, every
  // analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

// A global with an initializer that nothing writes moves to constant memory
// under its own name.
class GlobalPromoteReadOnlyPass : public llvm::PassInfoMixin<GlobalPromoteReadOnlyPass> {
public:
  static llvm::StringRef name() { return "GlobalPromoteReadOnlyPass"; }
  // As AllocaPromoteReadOnlyPass.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
