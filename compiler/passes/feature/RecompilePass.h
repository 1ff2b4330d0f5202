//===- RecompilePass.h - Specialise a kernel for a known launch -*- C++ -*-===//
//
// Keeps one kernel of the module as its only kernel and folds in what the
// runtime knows of a launch: work-group and global sizes as metadata and as
// the bodies of the global-size queries, and the known arguments as
// constants, buffers without aliasing or module-scope arrays.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "ocl_compiler.h"

#include "llvm/IR/PassManager.h"

namespace pxc {

class RecompilePass : public llvm::PassInfoMixin<RecompilePass> {
public:
  // Without launch information the pass changes nothing. The option byte
  // is the parsed recompile flag, kept for the passes that will read it.
  explicit RecompilePass(const OCLRecompileInfo *Info = nullptr, bool Option = false)
      : info(Info), option(Option) {}
  static llvm::StringRef name() { return "RecompilePass"; }
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
  bool recompileOption() const { return option; }

private:
  const OCLRecompileInfo *info;
  bool option;
};

} // namespace pxc
