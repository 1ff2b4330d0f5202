//===- DoubleSupportPass.cpp - 64-bit floating-point emulation ------------===//
#include "builtins/math/DoubleSupportPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Utils/PassReporting.h"

using namespace llvm;

namespace pxc {

bool emulateDoublePrecision(Module &, APIInfo &) {
  // The table of emulated operations is still empty: nothing is rewritten.
  return false;
}

PreservedAnalyses DoubleSupportPass::run(Module &M, ModuleAnalysisManager &AM) {
  APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  return preservedUnlessChanged(emulateDoublePrecision(M, Info));
}

} // namespace pxc
