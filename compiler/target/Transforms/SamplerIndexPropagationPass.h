//===- SamplerIndexPropagationPass.h - "SamplerOffset" of sampling calls --===//
//
// GLSL sampling calls ("VEM::Sample.*") name their combined image-sampler
// through an aggregate built from a "VEM::GetSamplerIndex" call. This pass
// numbers the used combined image-sampler globals of the module flat (array
// elements counted one by one) and attaches to every sampling call the flat
// index of the one it uses as "SamplerOffset" metadata. It attaches nothing
// unless it can do so for every sampling call of the module.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class SamplerIndexPropagationPass : public llvm::PassInfoMixin<SamplerIndexPropagationPass> {
public:
  static llvm::StringRef name() { return "SamplerIndexPropagationPass"; }
  // Only adds metadata: every analysis is preserved.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
