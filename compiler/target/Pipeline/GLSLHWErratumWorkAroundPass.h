//===- GLSLHWErratumWorkAroundPass.h - Kept in the graphics pipeline ------===//
//
// The hardware erratum it once worked around needs nothing on this core; the
// pass keeps its place in the pipeline and changes nothing.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class GLSLHWErratumWorkAroundPass : public llvm::PassInfoMixin<GLSLHWErratumWorkAroundPass> {
public:
  static llvm::StringRef name() { return "GLSLHWErratumWorkAroundPass"; }
  llvm::PreservedAnalyses run(llvm::Function &, llvm::FunctionAnalysisManager &) {
    return llvm::PreservedAnalyses::all();
  }
};

} // namespace pxc
