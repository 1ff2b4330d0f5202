//===- FilterEmulationForVulkanPass.cpp - Texture filters the core lacks --===//
#include "passes/feature/FilterEmulationForVulkanPass.h"

#include "passes/feature/SampleCalls.h"
#include "target/Utils/PassReporting.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

bool emulateTextureFilter(CallInst &) {
  // No filter is emulated yet: the call is left as it is.
  return false;
}

PreservedAnalyses FilterEmulationForVulkanPass::run(Module &M, ModuleAnalysisManager &) {
  SmallVector<User *, 16> Users;
  collectSampleCalls(M, Users);
  bool Changed = false;
  for (User *U : Users) {
    // Only calls of a sampling function; a sampling function taken as a
    // value (stored, passed as an argument) is no sampling call.
    auto *Call = dyn_cast<CallInst>(U);
    const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (Callee && isSampleFunction(*Callee))
      Changed |= emulateTextureFilter(*Call);
  }
  return preservedUnlessChanged(Changed);
}

} // namespace pxc
