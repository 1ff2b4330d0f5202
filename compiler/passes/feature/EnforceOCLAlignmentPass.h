//===- EnforceOCLAlignmentPass.h - OpenCL alignment of memory accesses ----===//
//
// Makes the alignment facts of an OpenCL function explicit and never weaker
// than the data's natural alignment, for the memory passes and the writer:
// a pointer parameter without an `align` attribute gets one (128 on a
// kernel: the runtime places kernel buffers 128-byte aligned, see the
// README), and loads and stores below their type's ABI alignment are raised.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// The alignment the runtime guarantees for a kernel's pointer arguments.
constexpr unsigned KernelArgumentAlignment = 128;

// Enforces the alignments on F. False for a declaration, true for every
// function with a body, whether or not an alignment changed.
bool enforceOCLAlignment(llvm::Function &F);

class EnforceOCLAlignmentPass : public llvm::PassInfoMixin<EnforceOCLAlignmentPass> {
public:
  static llvm::StringRef name() { return "EnforceOCLAlignmentPass"; }
  // Every analysis is reported preserved: alignments invalidate none.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
