//===- HiLoArithmetic.h - Arithmetic on hi/lo float pairs -----------------===//
//
// The accurate logarithm, the power core and pown carry intermediate values
// as a pair of floats whose exact sum is the value: about twice float
// precision. These functions emit the pair operations at the generator's
// insertion point, in exactly the order and grouping written, since the
// evaluation order is what makes them exact. Results go into the caller's
// variables; every input is read before a result is written, so a result
// variable may also be an input. Integer-typed inputs are read as float bit
// patterns.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinGenerator.h"

namespace pxc {

// (Hi, Lo) = A + B, exact when |A| >= |B|.
void fastTwoSum(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &A,
                const BuiltinValue &B);
// (Hi, Lo) = (AHi, ALo) + (BHi, BLo), when |AHi| >= |BHi|.
void addHiLoFast(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &AHi,
                 const BuiltinValue &ALo, const BuiltinValue &BHi, const BuiltinValue &BLo);
// (Hi, Lo) = A * B exactly (Dekker's product on Veltkamp halves).
void twoProduct(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &A,
                const BuiltinValue &B);
// (Hi, Lo) = (AHi, ALo) * (BHi, BLo); the low-by-low product is not formed.
void mulHiLo(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &AHi,
             const BuiltinValue &ALo, const BuiltinValue &BHi, const BuiltinValue &BLo);
// Keeps X within [2^-39, 2^64) by factors of 2^64 applied to X and Y alike,
// counted in the integer variable E, so X * 2^E is unchanged.
void rescaleHiLo(BuiltinGenerator &G, BuiltinVariable &X, BuiltinVariable &Y, BuiltinVariable &E);
// X * 2^N by exponent-field arithmetic: a field leaving 0..max gives an
// all-ones field (infinity for a zero significand, NaN otherwise). Float
// and double layouts; X must not be zero.
BuiltinValue scaleExponentField(BuiltinGenerator &G, const BuiltinValue &X, const BuiltinValue &N);

} // namespace pxc
