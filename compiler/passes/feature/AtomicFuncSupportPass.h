//===- AtomicFuncSupportPass.h - OpenCL 2.0 atomics lowered ---------------===//
//
// The C11-style atomic library of OpenCL 2.0 (atomic_init, atomic_load,
// atomic_store, atomic_exchange, atomic_fetch_*, the flag operations and
// compare-exchange, with their _explicit forms) has no bodies: each call of
// a still-declared one becomes the atomic instruction it names, with the
// requested ordering and scope.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Rewrites the calls; true when any call was rewritten. Calls it does not
// recognise stay.
bool lowerAtomicFunctions(llvm::Module &M);

class AtomicFuncSupportPass : public llvm::PassInfoMixin<AtomicFuncSupportPass> {
public:
  static llvm::StringRef name() { return "AtomicFuncSupportPass"; }
  // Everything preserved when nothing changed, else only APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
