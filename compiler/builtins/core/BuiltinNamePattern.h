//===- BuiltinNamePattern.h - Patterns over built-in identifiers -*- C++ -*-===//
//
// The patterns of the built-in registry are POSIX extended expressions of a
// small subset, matched straight from their text: nothing is built when the
// registry is, so loading the library compiles no expression. The subset:
//  - ordinary characters, and "\" before a punctuation character;
//  - "." and bracket expressions ("[a-z_]", "[^0-9]", a "]" first in the
//    brackets), without character classes ("[:", "[=", "[.");
//  - the anchors "^" and "$";
//  - groups of alternatives, "(a|bc)", and alternatives at the top level;
//  - after a one-character atom the quantifiers "?", "*", "+", "{m}",
//    "{m,}" and "{m,n}" (at most 255); after a group "?" only.
// Within the subset a pattern matches exactly the identifiers a POSIX
// regexec with no flags finds it in; a pattern outside it (or no valid
// expression at all) is invalid and matches nothing. Matching is a search
// anywhere in the identifier, as regexec's.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <string>

namespace pxc {

class BuiltinNamePattern {
public:
  // Checks the text; the text is not copied.
  explicit BuiltinNamePattern(llvm::StringRef Text);

  llvm::StringRef text() const { return Text; }
  bool isValid() const { return Error == nullptr; }
  // The same, with what is wrong when it is not.
  bool isValid(std::string &Why) const;

  // Whether the pattern occurs in Identifier.
  bool match(llvm::StringRef Identifier) const;

private:
  llvm::StringRef Text;
  const char *Error = nullptr;
};

} // namespace pxc
