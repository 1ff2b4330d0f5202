//===- InitPrivateVarsPass.h - Private variables that start as zero -------===//
//
// When the GLSL code generation asks for it ("__vem.init_private_vars"),
// every stack slot of a function is stored zero right after its alloca, so
// no read can see an undefined value.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class InitPrivateVarsPass : public llvm::PassInfoMixin<InitPrivateVarsPass> {
public:
  static llvm::StringRef name() { return "InitPrivateVarsPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
