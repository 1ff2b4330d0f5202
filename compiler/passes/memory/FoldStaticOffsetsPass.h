//===- FoldStaticOffsetsPass.h - Accesses at constant offsets of globals --===//
//
// A load or store whose address is a global plus a constant byte offset
// becomes a call of "VEM::LoadWithOffset" / "VEM::StoreWithOffset" that
// carries the global and the offset apart, so that the memory facts and the
// writer see the base object and the static offset instead of an address
// computation. Volatile and atomic accesses keep their own form.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Folds the loads and the stores, outside the address spaces whose
// accesses the writer addresses itself.
class FoldStaticOffsetsPass : public llvm::PassInfoMixin<FoldStaticOffsetsPass> {
public:
  static llvm::StringRef name() { return "FoldStaticOffsetsPass"; }
  // Preserves the CFG analyses and APIInfoAnalysis when a declaration was
  // made, every analysis otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

// Folds only the loads whose values reach a phi through phis alone, in the
// spaces FoldStaticOffsetsPass folds: a buffer's, local or private load
// (spaces 0, 1, 3, 11, 19, 21) stays a load, as the writer reads an
// offset call from the variable's registers.
class FoldLoadUniformStaticOffsetsInPhiPass
    : public llvm::PassInfoMixin<FoldLoadUniformStaticOffsetsInPhiPass> {
public:
  static llvm::StringRef name() { return "FoldLoadUniformStaticOffsetsInPhiPass"; }
  // As FoldStaticOffsetsPass.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
