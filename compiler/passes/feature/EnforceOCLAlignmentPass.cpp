//===- EnforceOCLAlignmentPass.cpp - OpenCL alignment of memory accesses --===//
#include "passes/feature/EnforceOCLAlignmentPass.h"

using namespace llvm;

namespace pxc {

void enforceOCLAlignment(Function &) {
  // No alignment is raised yet: the function is left as it is.
}

PreservedAnalyses EnforceOCLAlignmentPass::run(Function &F, FunctionAnalysisManager &) {
  enforceOCLAlignment(F);
  return PreservedAnalyses::all();
}

} // namespace pxc
