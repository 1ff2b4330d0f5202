//===- ArgCopyPropPass.h - Pass arguments without their temporaries -------===//
//
// A call that receives the address of a local temporary, filled from
// another location just before the call or copied to one just after it,
// gets that location's address instead when alias analysis proves it
// safe; the temporary and its copies go.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class ArgCopyPropPass : public llvm::PassInfoMixin<ArgCopyPropPass> {
public:
  static llvm::StringRef name() { return "ArgCopyPropPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
