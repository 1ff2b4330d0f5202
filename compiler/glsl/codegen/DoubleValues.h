//===- DoubleValues.h - Whether a module computes with doubles ------------===//
//
// The double-precision emulation runs when the shader computes with a
// double anywhere: a double variable, and as well a double member of a
// structure or block, an element of an array of them, a parameter, a
// result, a constructor or a built-in call. The translated module tells
// them all alike: some instruction makes or takes a double value.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

// True when an instruction of a function of M has a double (or double
// vector) result or operand.
bool computesWithDoubles(const llvm::Module &M);

} // namespace pxc
