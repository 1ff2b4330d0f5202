//===- BuiltinSignature.h - Demangled signature of a built-in -------------===//
//
// The identifier and parameter descriptors of the built-in being defined,
// read from its Itanium-style name. LLVM types do not keep signedness, so the
// descriptors are where a body learns whether an argument is signed. The
// parser is lazy and bounded: lengths saturate at the name's end and nesting
// deeper than a fixed depth ends the parse with an internal error, so a
// crafted name cannot overflow a number or the stack.
//
// Substitutions ("S_", "S0_", ...) name earlier top-level parameters, not
// Itanium's substitution candidates: "S_" and "S0_" both mean the first one.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

class BuiltinSignature {
public:
  // M (may be null) is where named structs are looked up.
  BuiltinSignature(const llvm::Module *M, llvm::StringRef Name);

  llvm::StringRef getName() const { return Name; }
  llvm::StringRef getIdentifier() const { return Identifier; }
  // Offset just past the identifier; 0 when the name is not mangled.
  unsigned getIdentifierEnd() const { return IdentifierEnd; }

  // Parses the descriptors on first use.
  llvm::ArrayRef<BuiltinParam> params();
  // The signedness of parameter I; signed beyond the parsed ones.
  bool isParamSigned(unsigned I);
  // The parse met text it cannot read, or nesting beyond the bound.
  bool hasError() {
    if (!Parsed)
      parseParams();
    return Error;
  }
  llvm::StringRef getErrorText() const { return ErrorText; }

  void parseParams();
  // Reads one type from the front of Text; Depth counts the enclosing codes.
  BuiltinParam parseParam(llvm::StringRef &Text, unsigned Depth = 0);

  static constexpr unsigned MaxNesting = 32;

private:
  void fail(llvm::StringRef What);

  const llvm::Module *M;
  llvm::StringRef Name;
  llvm::StringRef Identifier;
  unsigned IdentifierEnd = 0;
  bool Parsed = false;
  bool Error = false;
  llvm::StringRef ErrorText;
  llvm::SmallVector<BuiltinParam, 16> Params;
};

} // namespace pxc
