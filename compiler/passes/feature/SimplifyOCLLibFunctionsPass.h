//===- SimplifyOCLLibFunctionsPass.h - Burst vloadn/vstoren ---------------===//
//
// vloadn and vstoren of char, short and half elements in global memory,
// called at offset 0, move to their burst variants before the built-in
// lowering writes the bodies.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Redirects the candidate calls of M; true when any call was redirected.
bool simplifyOCLLibFunctions(llvm::Module &M);

class SimplifyOCLLibFunctionsPass : public llvm::PassInfoMixin<SimplifyOCLLibFunctionsPass> {
public:
  static llvm::StringRef name() { return "SimplifyOCLLibFunctionsPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
