//===- GenericAddressSpaceSupportPass.h - Variants of generic helpers -----===//
//
// OpenCL helpers take generic pointers, which the writer cannot address:
// its generic pointer carries no run-time space. Where every generic
// argument of a call comes from an object of known space, the call goes to
// a variant of the helper whose parameters carry those spaces; inside it the
// casts back to generic are optimised away, so the body addresses the
// concrete memory. Calls that cannot be resolved keep the generic helper.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class GenericAddressSpaceSupportPass : public llvm::PassInfoMixin<GenericAddressSpaceSupportPass> {
public:
  static llvm::StringRef name() { return "GenericAddressSpaceSupportPass"; }
  // Preserves the CFG analyses and APIInfoAnalysis after a change, every
  // analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
