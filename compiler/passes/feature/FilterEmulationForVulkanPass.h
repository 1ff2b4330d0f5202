//===- FilterEmulationForVulkanPass.h - Texture filters the core lacks ----===//
//
// Vulkan sampling calls whose filter the texture unit cannot apply are
// rewritten into the lookups that emulate it, one call at a time.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class CallInst;
} // namespace llvm

namespace pxc {

// Emulates the texture filter of one sampling call; true when it rewrote
// the call.
bool emulateTextureFilter(llvm::CallInst &SampleCall);

class FilterEmulationForVulkanPass : public llvm::PassInfoMixin<FilterEmulationForVulkanPass> {
public:
  static llvm::StringRef name() { return "FilterEmulationForVulkanPass"; }
  // Nothing preserved when any call was rewritten, everything otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
