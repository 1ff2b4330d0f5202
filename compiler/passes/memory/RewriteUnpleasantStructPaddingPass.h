//===- RewriteUnpleasantStructPaddingPass.h - Padding members as words ----===//
//
// OpenCL structures often carry byte arrays standing for padding between
// float or int members. The writer and the type sizes count memory in
// 32-bit slots, so such structures are retyped with the same layout: each
// padding member becomes integers of the structure's unit (i32 for a float
// structure). Stack objects, pointer casts, globals and functions taking
// pointers to the structure move onto the new type; member offsets stay, so
// element pointers elsewhere keep working.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class RewriteUnpleasantStructPaddingPass
    : public llvm::PassInfoMixin<RewriteUnpleasantStructPaddingPass> {
public:
  static llvm::StringRef name() { return "RewriteUnpleasantStructPaddingPass"; }
  // Preserves the CFG analyses after a rewrite, and APIInfoAnalysis too
  // unless a function was recreated; every analysis when nothing changed.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
