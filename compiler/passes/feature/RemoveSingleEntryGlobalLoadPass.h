//===- RemoveSingleEntryGlobalLoadPass.h - Loads of initial values --------===//
//
// A shader has one entry function: a load of a private global that runs
// before anything else in that function touches the global reads the
// initial value, so it is replaced by it (through a private copy for an
// element read through a constant address).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class RemoveSingleEntryGlobalLoadPass
    : public llvm::PassInfoMixin<RemoveSingleEntryGlobalLoadPass> {
public:
  static llvm::StringRef name() { return "RemoveSingleEntryGlobalLoadPass"; }
  // Everything preserved when nothing changed, else the CFG analyses and
  // APIInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
