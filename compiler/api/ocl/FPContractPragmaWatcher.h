//===- FPContractPragmaWatcher.h - Notices FP_CONTRACT OFF -------*- C++ -*-===//
//
// clang 14 records no language option when a program switches floating-point
// contraction off by pragma, so the preprocessor tells us: the watcher reads
// every "#pragma" and "_Pragma" line and notes "OPENCL FP_CONTRACT OFF",
// wherever it stands (main file, a header, inside a function).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "clang/Lex/PPCallbacks.h"

namespace clang {
class SourceManager;
} // namespace clang

namespace pxc {
namespace ocl {

class FPContractPragmaWatcher : public clang::PPCallbacks {
public:
  FPContractPragmaWatcher(const clang::SourceManager &SM, bool &ContractOff)
      : SM(SM), ContractOff(ContractOff) {}
  void PragmaDirective(clang::SourceLocation Loc, clang::PragmaIntroducerKind Introducer) override;

private:
  const clang::SourceManager &SM;
  bool &ContractOff;
};

// Whether one pragma line, from its "#" or "_Pragma" on, switches
// contraction off.
bool isFPContractOffPragma(llvm::StringRef Line);

} // namespace ocl
} // namespace pxc
