//===- ZYTLLVMIntrinsicLowerPass.h - Intrinsics the writer cannot take ----===//
//
// Removes the intrinsics that mean nothing on the target (lifetime marks,
// stack save and restore, traps), expands block-memory intrinsics into
// loads and stores, and folds target intrinsics whose arguments are
// constants. Declarations that lose their last call go too.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class ZYTLLVMIntrinsicLowerPass : public llvm::PassInfoMixin<ZYTLLVMIntrinsicLowerPass> {
public:
  static llvm::StringRef name() { return "ZYTLLVMIntrinsicLowerPass"; }
  // Everything preserved when nothing changed, else only APIInfoAnalysis:
  // the expansions split blocks.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
