//===- EliminateSpuriousOptsPass.h - Undo what compiles badly here --------===//
//
// Undoes patterns that LLVM's generic optimisations leave behind and that
// the target runs badly: shift pairs for sign extension, widened integer
// divisions, insert/extract chains, conversion round trips, masked shift
// amounts, null tests of pointers that cannot be null, dot products with a
// separate accumulation, and cache-hinted global accesses.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Runs the phases in order over F; true when any of them changed it.
bool eliminateSpuriousOpts(llvm::Function &F);

class EliminateSpuriousOptsPass : public llvm::PassInfoMixin<EliminateSpuriousOptsPass> {
public:
  static llvm::StringRef name() { return "EliminateSpuriousOptsPass"; }
  // Everything preserved when nothing changed, else the CFG analyses, the
  // dominator tree and APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
