//===- PXGraphicsDataType.h - Data types of GLSL and Vulkan values -*- C++ -*-===//
//
// Graphics modules carry relaxed precision as a mark on instructions and
// narrow integers as i8/i16; the data-type code of a value depends on both.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Type;
} // namespace llvm

namespace pxc {

struct PrecisionInfo;
class TypeSizeInfo;

// The data-type code of a value of type T in a GLSL or Vulkan module.
// Pointers, arrays and the first member of a struct reached through them
// are looked through. Floating point is half (1) at relaxed precision or
// for half scalars; byte-sized integers depend on ByteMode (0: 9 / 10,
// 10: 6 / 7, anything else: 9 / 3).
uint32_t getGraphicsDataType(llvm::Type *T, uint32_t ByteMode, const PrecisionInfo &Precision,
                             bool Signed, const TypeSizeInfo &TSI);

} // namespace pxc
