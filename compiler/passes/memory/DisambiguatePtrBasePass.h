//===- DisambiguatePtrBasePass.h - One base per access of merged pointers -===//
//
// The writer addresses the graphics resource and stage-value globals by
// their own registers, so every access must name its global. Where control
// flow merges pointers into different globals (phis and selects), the
// access is copied once per global behind a switch on the number of the
// global actually chosen, computed beside the pointer tree. Loads of
// elements addressed through static element-pointer calls and merged by
// phis are loaded in each predecessor instead.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class DisambiguatePtrBasePass : public llvm::PassInfoMixin<DisambiguatePtrBasePass> {
public:
  static llvm::StringRef name() { return "DisambiguatePtrBasePass"; }
  // Preserves only APIInfoAnalysis after a rewrite (new blocks and a
  // switch), every analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
