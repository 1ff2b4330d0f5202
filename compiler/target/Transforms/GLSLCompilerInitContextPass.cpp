//===- GLSLCompilerInitContextPass.cpp - Adapt a GLSL module to its stage -===//
#include "target/Transforms/GLSLCompilerInitContextPass.h"

#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

GLSLContextSetup::~GLSLContextSetup() = default;

PreservedAnalyses glslCompilerInitContextPass::run(Module &M, ModuleAnalysisManager &) {
  if (!Setup)
    return PreservedAnalyses::all();
  // The analysis managers are shared with the pipeline that follows, so
  // every change must show in the result.
  switch (Setup->run(M)) {
  case ContextSetupChange::None:
    return PreservedAnalyses::all();
  case ContextSetupChange::KeptBlocks: {
    PreservedAnalyses PA = PreservedAnalyses::none();
    PA.preserveSet<CFGAnalyses>();
    return PA;
  }
  case ContextSetupChange::ChangedBlocks:
    break;
  }
  return PreservedAnalyses::none();
}

} // namespace pxc
