//===- TessControlLoopPass.cpp - Loops of tessellation-control shaders ----===//
#include "passes/feature/TessControlLoopPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Utils/PassReporting.h"

#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

bool rewriteTessControlLoops(Function &, APIInfo &, PostDominatorTree &) {
  // No loop shape is rewritten yet: the function is left as it is.
  return false;
}

PreservedAnalyses TessControlLoopPass::run(Module &M, ModuleAnalysisManager &AM) {
  FunctionAnalysisManager &FAM = AM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  bool Changed = false;
  for (Function *Entry : Info.entryPoints) {
    // A declared entry point has no blocks to post-dominate.
    if (Entry->isDeclaration())
      continue;
    PostDominatorTree &PDT = FAM.getResult<PostDominatorTreeAnalysis>(*Entry);
    if (rewriteTessControlLoops(*Entry, Info, PDT)) {
      // Its cached analyses describe the function as it was.
      FAM.invalidate(*Entry, PreservedAnalyses::none());
      Changed = true;
    }
  }
  return preservedUnlessChanged(Changed);
}

} // namespace pxc
