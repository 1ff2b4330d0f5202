//===- LimitationText.h - How a limitation of the compiler reads ----------===//
//
// A construct the compiler has no translation for yet is a limitation, not
// a fault: its message names it in the source's terms (a built-in's name
// and parameter types rather than its mangled name) and, when the module
// carries debug locations, the file and line it comes from.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class Instruction;
}

namespace pxc {

// "sin (float)" for "_Z3sinf", vectors as OpenCL C spells them ("float4");
// a name that does not demangle as a function comes back as it is.
std::string readableBuiltinName(llvm::StringRef Mangled);

// "<file>:<line>: " of I's debug location; empty without one.
std::string sourcePositionOf(const llvm::Instruction &I);

} // namespace pxc
