//===- PipelineGroups.h - Stock passes as both pipelines configure them ---===//
#pragma once

#include "target/Pipeline/LLVMLoopGroupAdaptor.h"

#include "llvm/Analysis/CGSCCPassManager.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/IPO/Inliner.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"
#include "llvm/Transforms/Scalar/SimplifyCFG.h"

#include <utility>

namespace pxc {

// SimplifyCFG as LLVM 11 ran it by default: one bonus instruction, no
// switch-to-table or switch-condition forwarding, canonical loops kept, no
// sinking, conditional-branch simplification and two-entry phi folding on.
// Of the two switches LLVM 14 adds, hoisting of common instructions and
// turning switch ranges into comparisons, both are on: LLVM 11 always did
// both.
inline llvm::SimplifyCFGPass makeSimplifyCFG() {
  llvm::SimplifyCFGOptions Options;
  Options.bonusInstThreshold(1)
      .forwardSwitchCondToPhi(false)
      .convertSwitchToLookupTable(false)
      .needCanonicalLoops(true)
      .sinkCommonInsts(false)
      .setSimplifyCondBranch(true)
      .setFoldTwoEntryPHINode(true)
      .hoistCommonInsts(true)
      .convertSwitchRangeToICmp(true);
  return llvm::SimplifyCFGPass(Options);
}

// LLVM's module inliner with the parameters LLVM derives from Threshold, the
// default advisor and no devirtualisation iterations. Always-inline calls go
// first, as LLVM 14 does by default.
inline llvm::ModuleInlinerWrapperPass makeModuleInliner(unsigned Threshold) {
  return llvm::ModuleInlinerWrapperPass(llvm::getInlineParams(Threshold),
                                        /*MandatoryFirst=*/true, llvm::InliningAdvisorMode::Default,
                                        /*MaxDevirtIterations=*/0);
}

inline void addFunctionGroup(llvm::ModulePassManager &MPM, llvm::FunctionPassManager &&FPM) {
  MPM.addPass(llvm::createModuleToFunctionPassAdaptor(std::move(FPM)));
}

// LICM in LLVM 14 needs MemorySSA: groups holding it use the MemorySSA
// adaptor, the others keep it off.
inline void addLoopGroup(llvm::FunctionPassManager &FPM, llvm::LoopPassManager &&LPM,
                         bool HoldsLICM) {
  FPM.addPass(llvm::createFunctionToLoopPassAdaptor(std::move(LPM), /*UseMemorySSA=*/HoldsLICM));
}

// The same for a group of LLVM's loop passes only: finished bodies, where
// none of them runs, get their loops canonicalised without the analyses.
inline void addLLVMLoopGroup(llvm::FunctionPassManager &FPM, llvm::LoopPassManager &&LPM,
                             bool HoldsLICM) {
  FPM.addPass(LLVMLoopGroupAdaptor(std::move(LPM), /*UseMemorySSA=*/HoldsLICM));
}

} // namespace pxc
