//===- ConstantFPAsDouble.h - Floating-point constants as doubles -*- C++ -*-===//
//
// The writer turns double-precision constants into 64-bit literal operands;
// this reads the value of such a constant on the host.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Constant;
} // namespace llvm

namespace pxc {

// True, with the value in Out, for a floating-point scalar of any format
// (rounded to double, to nearest, ties to even), for a packed data vector
// that splats one, and for an element-by-element vector constant whose
// elements are all that same scalar (undefined non-floating elements
// skipped). Other packed vectors, zero and undefined values, integers and
// expressions give false; Out is then left alone.
bool getConstantFPAsDouble(const llvm::Constant *C, double &Out);

} // namespace pxc
