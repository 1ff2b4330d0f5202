//===- LeanAlwaysInlinerPass.h - The always-inliner without profile upkeep ===//
//
// Inlines the calls that carry alwaysinline (their own or their callee's),
// callee by callee in module order, and erases the callees left dead, as
// LLVM's AlwaysInlinerPass does, with the same remarks. LLVM's pass
// computes block frequencies of every caller and callee and alias analysis
// of every callee for the inliner; in a module without profile counts the
// frequencies only keep themselves up to date, and the alias analysis is
// read only for a call with noalias parameters. This pass computes them only
// when they can be read, so the module comes out the same.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class LeanAlwaysInlinerPass : public llvm::PassInfoMixin<LeanAlwaysInlinerPass> {
public:
  explicit LeanAlwaysInlinerPass(bool InsertLifetimeIntrinsics = true)
      : InsertLifetime(InsertLifetimeIntrinsics) {}
  static llvm::StringRef name() { return "LeanAlwaysInlinerPass"; }
  // Runs whatever the instrumentation skips, as LLVM's does.
  static bool isRequired() { return true; }
  // Nothing preserved when anything was inlined or erased, else everything.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

private:
  bool InsertLifetime;
};

} // namespace pxc
