//===- ConstantFlattening.h - Constants as 32-bit register words -*- C++ -*-===//
//
// Constant registers reach the back end as an image of 32-bit words. A
// constant is written in the register layout TypeSizeInfo gives its type:
// every element and member takes exactly the slots getNumDwords gives its
// type, back to back, so that the slot offsets TypeSizeInfo computes for
// members and elements find their data. Within its slots an element writes
// its own words and zero-fills the rest:
//  - integers their low 32 bits, 64-bit integers low then high word;
//  - floats their pattern, halves their pattern zero-extended, other
//    formats as a double, low then high word;
//  - null pointers of the private and local address spaces all-ones words
//    (also inside zero aggregates), other null pointers and every zero or
//    undefined value zero words;
//  - a constant expression the operand it casts (its last operand).
// Globals and other addresses are not known here and stay zero.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Constant;
} // namespace llvm

namespace pxc {

class TypeSizeInfo;

// Writes the words of K from Dst on, never at or past End; returns the word
// after the last one written (at most End).
uint32_t *flattenConstantToWords(uint32_t *Dst, uint32_t *End, const llvm::Constant *K,
                                 const TypeSizeInfo &TSI);

// The same for each element or member of the array, vector or struct
// constant Aggregate, in order, without padding the aggregate itself; any
// other constant as flattenConstantToWords.
uint32_t *flattenConstantAggregate(uint32_t *Dst, uint32_t *End, const llvm::Constant *Aggregate,
                                   const TypeSizeInfo &TSI);

} // namespace pxc
