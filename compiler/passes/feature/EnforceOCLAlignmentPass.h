//===- EnforceOCLAlignmentPass.h - OpenCL alignment of memory accesses ----===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Enforces the alignments OpenCL guarantees on F's memory accesses.
void enforceOCLAlignment(llvm::Function &F);

class EnforceOCLAlignmentPass : public llvm::PassInfoMixin<EnforceOCLAlignmentPass> {
public:
  static llvm::StringRef name() { return "EnforceOCLAlignmentPass"; }
  // Every analysis is reported preserved.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
