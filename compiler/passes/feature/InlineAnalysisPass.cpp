//===- InlineAnalysisPass.cpp - Decides which calls get inlined -----------===//
#include "passes/feature/InlineAnalysisPass.h"

#include "target/Utils/PassReporting.h"

using namespace llvm;

namespace pxc {

bool analyseInlining(Module &) {
  // No call is marked yet: the module is left as it is.
  return false;
}

PreservedAnalyses InlineAnalysisPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedUnlessChanged(analyseInlining(M));
}

} // namespace pxc
