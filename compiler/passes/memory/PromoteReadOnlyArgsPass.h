//===- PromoteReadOnlyArgsPass.h - Read-only kernel buffers as constants --===//
//
// A buffer argument that a kernel only reads can live in constant memory:
// it is cast once at the start of the kernel to a constant-memory pointer,
// "spillToConstant", which every read then uses, and the argument is marked
// noalias. An argument that may alias a buffer the kernel writes keeps its
// space: reading it through constant memory could see stale data.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class PromoteReadOnlyArgsPass : public llvm::PassInfoMixin<PromoteReadOnlyArgsPass> {
public:
  static llvm::StringRef name() { return "PromoteReadOnlyArgsPass"; }
  // Preserves the CFG analyses, the dominator tree and APIInfoAnalysis after
  // a promotion, every analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
