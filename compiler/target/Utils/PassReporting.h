//===- PassReporting.h - How the program's passes report their results ----===//
#pragma once

#include "target/Analysis/APIInfo.h"

#include "llvm/IR/PassManager.h"

namespace pxc {

// For passes whose body only answers whether it changed anything: nothing
// is preserved after a change, everything otherwise.
inline llvm::PreservedAnalyses preservedUnlessChanged(bool Changed) {
  return Changed ? llvm::PreservedAnalyses::none() : llvm::PreservedAnalyses::all();
}

// For passes that change neither the control flow nor the API facts:
// everything preserved when nothing changed, else the CFG analyses and
// APIInfoAnalysis.
inline llvm::PreservedAnalyses preservedCFGAndAPIInfoUnlessChanged(bool Changed) {
  if (!Changed)
    return llvm::PreservedAnalyses::all();
  llvm::PreservedAnalyses PA;
  PA.preserveSet<llvm::CFGAnalyses>();
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
