//===- SimplifyGLSLLibFunctionsPass.h - Texel fetches at float coordinates ===//
//
// Texel fetches and image loads whose integer coordinate is converted from
// float values call the sampling variant that takes the float coordinate
// (".fCoord" with nearest filtering ".NN" at a given level ".LOD"), so the
// conversions go.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class SimplifyGLSLLibFunctionsPass : public llvm::PassInfoMixin<SimplifyGLSLLibFunctionsPass> {
public:
  static llvm::StringRef name() { return "SimplifyGLSLLibFunctionsPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
