//===- RemovePointerCastsPass.h - Three-element slots without casts -------===//
//
// OpenCL front ends access a local three-element vector through a cast to
// a four-element one, since it takes the storage of four. The wider loads
// and stores through such casts become three-element accesses of the slot
// itself, with a shuffle that widens or narrows the value.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Rewrites the accesses of F's slots; true when any access was rewritten.
bool removeThreeElementSlotCasts(llvm::Function &F);

class RemovePointerCastsPass : public llvm::PassInfoMixin<RemovePointerCastsPass> {
public:
  static llvm::StringRef name() { return "RemovePointerCastsPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis: the pass never touches control flow.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
