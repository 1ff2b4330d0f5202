//===- FPContractPragmaWatcher.cpp - Notices FP_CONTRACT OFF --------------===//
#include "api/ocl/FPContractPragmaWatcher.h"

#include "clang/Basic/SourceManager.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"

using namespace clang;

namespace pxc {
namespace ocl {

bool isFPContractOffPragma(llvm::StringRef Line) {
  Line = Line.take_until([](char C) { return C == '\n' || C == '\r'; });
  llvm::SmallVector<llvm::StringRef, 6> Words;
  // Quotes and parentheses count as separators, so _Pragma("OPENCL FP_CONTRACT OFF") yields
  // _Pragma, OPENCL, FP_CONTRACT, OFF.
  llvm::SplitString(Line, Words, " \t\v\f#(\")");
  llvm::ArrayRef<llvm::StringRef> Rest(Words);
  if (!Rest.empty() && (Rest.front() == "pragma" || Rest.front() == "_Pragma"))
    Rest = Rest.drop_front();
  return Rest.size() >= 3 && Rest[0] == "OPENCL" && Rest[1] == "FP_CONTRACT" && Rest[2] == "OFF";
}

void FPContractPragmaWatcher::PragmaDirective(SourceLocation Loc, PragmaIntroducerKind) {
  bool Invalid = false;
  const char *Text = SM.getCharacterData(Loc, &Invalid);
  if (Invalid || !Text)
    return;
  // The buffer is NUL-terminated; a pragma line is short.
  const llvm::StringRef Rest(Text, strnlen(Text, 4096));
  if (isFPContractOffPragma(Rest))
    ContractOff = true;
}

} // namespace ocl
} // namespace pxc
