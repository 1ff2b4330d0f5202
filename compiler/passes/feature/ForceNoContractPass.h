//===- ForceNoContractPass.h - Exact arithmetic for precise variables -----===//
//
// Every floating-point operation that contributes to a variable decorated
// NoContraction (59) loses its medium-precision mark and its permissions
// to reassociate and contract, through memory, control flow and calls.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Makes the contributions to M's decorated variables exact; true when an
// operation changed.
bool forceNoContract(llvm::Module &M);

class ForceNoContractPass : public llvm::PassInfoMixin<ForceNoContractPass> {
public:
  static llvm::StringRef name() { return "ForceNoContractPass"; }
  // Everything preserved when nothing changed, else the control-flow
  // analyses and APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
