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
  // Either pass is run the way a pass manager runs it, so the
  // instrumentation sees what it saw with LLVM's adaptor alone.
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
