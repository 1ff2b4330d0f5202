//===- ZeroConstant.h - A zero for a body's operand -----------------------===//
#pragma once

#include "builtins/core/BuiltinValue.h"

namespace pxc {

// The zero of T: for integers (or vectors of them) the integer zero of T
// itself, unsigned; otherwise a scalar floating-point zero of T's scalar
// width (32 bits float, 64 double, anything else half), signed. Emits no
// instruction.
BuiltinValue makeZeroConstant(BuiltinGenerator &G, llvm::Type *T);

} // namespace pxc
