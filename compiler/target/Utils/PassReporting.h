//===- PassReporting.h - How the program's passes report their results ----===//
#pragma once

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/IR/Dominators.h"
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

// As above, for passes that also keep the dominator tree valid.
inline llvm::PreservedAnalyses preservedCFGDominatorsAndAPIInfoUnlessChanged(bool Changed) {
  llvm::PreservedAnalyses PA = preservedCFGAndAPIInfoUnlessChanged(Changed);
  PA.preserve<llvm::DominatorTreeAnalysis>();
  return PA;
}

// As above, for passes that also leave every call site in place: the call
// graph facts stay too.
inline llvm::PreservedAnalyses preservedCFGAPIInfoAndCallGraphUnlessChanged(bool Changed) {
  llvm::PreservedAnalyses PA = preservedCFGAndAPIInfoUnlessChanged(Changed);
  PA.preserve<CallGraphInfoAnalysis>();
  return PA;
}

// For passes that change the control flow but keep the entry points: only
// APIInfoAnalysis after a change; everything otherwise.
inline llvm::PreservedAnalyses preservedAPIInfoUnlessChanged(bool Changed) {
  if (!Changed)
    return llvm::PreservedAnalyses::all();
  llvm::PreservedAnalyses PA = llvm::PreservedAnalyses::none();
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
