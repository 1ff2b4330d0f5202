//===- LLVMLoopGroupAdaptor.cpp - A loop group of LLVM's passes only ------===//
#include "target/Pipeline/LLVMLoopGroupAdaptor.h"

#include "target/Utils/FinishedBodies.h"

#include "llvm/Transforms/Utils/LCSSA.h"
#include "llvm/Transforms/Utils/LoopSimplify.h"

using namespace llvm;

namespace pxc {

LLVMLoopGroupAdaptor::LLVMLoopGroupAdaptor(LoopPassManager &&LPM, bool UseMemorySSA)
    : Adaptor(createFunctionToLoopPassAdaptor(std::move(LPM), UseMemorySSA)) {
  Canonicalisation.addPass(LoopSimplifyPass());
  Canonicalisation.addPass(LCSSAPass());
}

PreservedAnalyses LLVMLoopGroupAdaptor::run(Function &F, FunctionAnalysisManager &AM) {
  // The nested run is instrumented as a pass manager would run it. The
  // group itself shows as LLVMLoopGroupAdaptor, and on a finished body
  // LLVM's adaptor and its loop passes do not show at all.
  auto RunNested = [&](auto &Pass) {
    PassInstrumentation PI = AM.getResult<PassInstrumentationAnalysis>(F);
    if (!PI.runBeforePass<Function>(Pass, F))
      return PreservedAnalyses::all();
    PreservedAnalyses PA = Pass.run(F, AM);
    PI.runAfterPass<Function>(Pass, F, PA);
    return PA;
  };
  return hasFinishedBody(F) ? RunNested(Canonicalisation) : RunNested(Adaptor);
}

} // namespace pxc
