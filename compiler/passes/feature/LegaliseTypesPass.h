//===- LegaliseTypesPass.h - No integers of widths the writer lacks -------===//
//
// Rebuilds the computations of integers of unsupported widths (i24, i48,
// i96, ...) on vectors of i8, i16 or i32, starting from the instructions
// that turn them into values of legal types. Widths that are no whole
// number of bytes (i2, i12) are first widened to whole bytes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class LegaliseTypesPass : public llvm::PassInfoMixin<LegaliseTypesPass> {
public:
  static llvm::StringRef name() { return "LegaliseTypesPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
