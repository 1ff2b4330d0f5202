//===- NameUtils.h - Names of globals and built-in declarations -----------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class FunctionType;
}

namespace pxc {

// "_I" + decimal length + name + rest gives name (cut at the end of the
// string when the length runs past it): _I4nameRest -> name, _I10ab -> ab,
// _Ifoo -> "". Anything that does not begin with "_I", "_I" alone, and
// digits running to the end (_I42) come back unchanged.
llvm::StringRef decodeLengthPrefixedName(llvm::StringRef Name);

// The mangled built-in name for a function of type FTy: the return type is
// mangled as if it were the first parameter, then each parameter; integers
// as signed. Variants that differ only in their return type get different
// names.
std::string mangleNameForFunctionType(llvm::StringRef Name, llvm::FunctionType *FTy);

} // namespace pxc
