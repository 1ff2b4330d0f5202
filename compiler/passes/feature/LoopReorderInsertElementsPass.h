//===- LoopReorderInsertElementsPass.h - Invariant lanes first ------------===//
//
// A vector built inside a loop by inserting a varying element and then an
// invariant one is rebuilt with the invariant element inserted first, right
// into the chain's source vector, and the varying element last, so that the
// invariant part of the chain can leave the loop.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassManager.h"

namespace llvm {
class LPMUpdater;
class Loop;
} // namespace llvm

namespace pxc {

// Reorders the chains of L; true when any pair was swapped.
bool reorderLoopInsertElements(llvm::Loop &L);

class LoopReorderInsertElementsPass : public llvm::PassInfoMixin<LoopReorderInsertElementsPass> {
public:
  static llvm::StringRef name() { return "LoopReorderInsertElementsPass"; }
  // Everything preserved when nothing changed, else the loop analyses every
  // loop pass keeps and APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Loop &L, llvm::LoopAnalysisManager &AM,
                              llvm::LoopStandardAnalysisResults &AR, llvm::LPMUpdater &U);
};

} // namespace pxc
