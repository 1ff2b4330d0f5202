//===- PassReporting.h - How the program's passes report their results ----===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// For passes whose body only answers whether it changed anything: nothing
// is preserved after a change, everything otherwise.
inline llvm::PreservedAnalyses preservedUnlessChanged(bool Changed) {
  return Changed ? llvm::PreservedAnalyses::none() : llvm::PreservedAnalyses::all();
}

} // namespace pxc
