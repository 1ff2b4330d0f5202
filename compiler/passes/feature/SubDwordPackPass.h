//===- SubDwordPackPass.h - Narrow resource data as whole words -----------===//
//
// The shader core reads resource memory in whole 32-bit words. Globals of
// the resource address spaces whose data has members narrower than a word
// move into arrays of words ("<name>::subdword", which takes the old name
// once the old global is gone), and their reads become word loads with
// shifts and truncations (SubDwordAccess.h).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class SubDwordPackPass : public llvm::PassInfoMixin<SubDwordPackPass> {
public:
  static llvm::StringRef name() { return "SubDwordPackPass"; }
  // Preserves the CFG analyses when a global was packed, every analysis
  // otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
