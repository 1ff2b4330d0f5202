//===- MemoryPassReporting.h - What the memory passes report as kept ------===//
#pragma once

#include "target/Analysis/APIInfo.h"

#include "llvm/IR/PassManager.h"

namespace pxc {

// After a change that keeps the control flow and the module's entry points:
// the CFG analyses and APIInfoAnalysis; everything when nothing changed.
inline llvm::PreservedAnalyses preservedCFGAndAPIInfo(bool Changed) {
  if (!Changed)
    return llvm::PreservedAnalyses::all();
  llvm::PreservedAnalyses PA;
  PA.preserveSet<llvm::CFGAnalyses>();
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

// After a change of the control flow that keeps the entry points: only
// APIInfoAnalysis; everything when nothing changed.
inline llvm::PreservedAnalyses preservedAPIInfoOnly(bool Changed) {
  if (!Changed)
    return llvm::PreservedAnalyses::all();
  llvm::PreservedAnalyses PA = llvm::PreservedAnalyses::none();
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
