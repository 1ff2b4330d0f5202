//===- ConstantWordValue.h - Constants that fit one 32-bit word -*- C++ -*-===//
//
// The writer turns a constant that is one 32-bit word into an immediate
// operand and places every other constant in constant storage.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Constant;
} // namespace llvm

namespace pxc {

// True, with the word in Word, when C can be written as one 32-bit word:
// integers up to 32 bits (zero-extended), 64-bit integers whose halves are
// equal (the lower half), floating-point scalars (halves as their 16-bit
// pattern, floats as their pattern, wider formats rounded to float), zero
// and undefined values (0), and vectors and data arrays whose elements are
// all one such constant (undefined non-floating elements of a vector are
// skipped). Word is left alone on failure.
bool getConstantWordValue(const llvm::Constant *C, uint32_t &Word);

} // namespace pxc
