//===- InstCombineUnlessUnchangedPass.h - InstCombine past unchanged code -===//
//
// InstCombine sweeps a function until a sweep changes nothing, so a second
// InstCombine on a function nothing has touched since finds nothing either.
// The InstCombines of one function group share an InstCombineTrail: a later
// one of the group leaves a function alone when the group's last InstCombine
// left this very function, every pass since reported it unchanged (the
// marker analysis below survives only passes that keep every analysis of
// the function, as no pass that changed it may claim), and
// the loop analysis, which InstCombine reads only when cached, is cached as
// it was then. Between two InstCombines of one group only passes on the same
// function run, so the callees and globals InstCombine reads cannot have
// changed either. The group's first InstCombine always runs.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"
#include "llvm/Pass.h" // InstCombine.h needs FunctionPass
#include "llvm/Transforms/InstCombine/InstCombine.h"

#include <memory>

namespace pxc {

// Present while no pass has reported a change to the function since the
// last InstCombine of a group finished it.
class InstCombineFinishedAnalysis : public llvm::AnalysisInfoMixin<InstCombineFinishedAnalysis> {
public:
  struct Result {};
  Result run(llvm::Function &, llvm::FunctionAnalysisManager &) { return {}; }

private:
  friend llvm::AnalysisInfoMixin<InstCombineFinishedAnalysis>;
  static llvm::AnalysisKey Key;
};

// What the last InstCombine of one function group saw.
struct InstCombineTrail {
  const llvm::Function *LastFinished = nullptr;
  bool HadLoopInfo = false;
};

class InstCombineUnlessUnchangedPass : public llvm::PassInfoMixin<InstCombineUnlessUnchangedPass> {
public:
  // FirstOfGroup: the group's first InstCombine, which always runs.
  InstCombineUnlessUnchangedPass(std::shared_ptr<InstCombineTrail> Trail, bool FirstOfGroup)
      : Trail(std::move(Trail)), FirstOfGroup(FirstOfGroup) {}
  static llvm::StringRef name() { return "InstCombineUnlessUnchangedPass"; }
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);

private:
  llvm::InstCombinePass Combine;
  std::shared_ptr<InstCombineTrail> Trail;
  bool FirstOfGroup;
};

} // namespace pxc
