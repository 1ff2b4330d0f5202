//===- PXCallNames.h - How pseudo-call names are tested ---------*- C++ -*-===//
//
// The call translators recognise a pseudo-function by a prefix of its
// identifier (the plain name inside a mangled one), by a prefix of its full
// name, or by a text anywhere in the full name.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

namespace pxc {

enum class PXNameTest { Identifier, FullName, Contains };

inline bool matchesCallName(PXNameTest Test, llvm::StringRef Name, llvm::StringRef Identifier,
                            llvm::StringRef FullName) {
  switch (Test) {
  case PXNameTest::Identifier:
    return Identifier.startswith(Name);
  case PXNameTest::FullName:
    return FullName.startswith(Name);
  case PXNameTest::Contains:
    return FullName.contains(Name);
  }
  return false;
}

} // namespace pxc
