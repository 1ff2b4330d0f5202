//===- LowerImageStackSlotsPass.h - Images and samplers out of stack slots ===//
//
// A kernel may keep an image or sampler in a stack slot and reload it for
// each image built-in; the built-ins need the argument or constant itself.
// The reloads feeding read_image*, write_image* and get_image_* calls are
// replaced by what was stored, and a sampler variable's debug declaration
// becomes a debug value of that source.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Replaces the reloads; true when any was queued for replacement.
bool lowerImageStackSlots(llvm::Module &M);

class LowerImageStackSlotsPass : public llvm::PassInfoMixin<LowerImageStackSlotsPass> {
public:
  static llvm::StringRef name() { return "LowerImageStackSlotsPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
