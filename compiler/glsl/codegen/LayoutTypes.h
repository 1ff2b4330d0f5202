//===- LayoutTypes.h - Padding elements and matrix columns ----------------===//
//
// Laid-out GLSL data is built of literal structs in which named padding
// elements stand for every gap: "pd" is one 32-bit word, "dpd" one double
// unit. GLSL matrices are named structs { [cols x { column vector,
// padding... }] } ("m3x2", "m3x2std140", "dm2x3packed"). Everything that
// walks laid-out data recognises these by name.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class StructType;
class Type;
} // namespace llvm

namespace pxc {

class TypeSizeInfo;

// The struct's name begins with "pd" (a literal struct has no name).
bool isPaddingStruct(const llvm::StructType *T);
// The struct's name begins with "dpd".
bool isDoublePaddingStruct(const llvm::StructType *T);
// T is a named struct that isPaddingStruct accepts.
bool isPaddingType(const llvm::Type *T);
// T is a named struct of either padding kind.
bool isAnyPaddingType(const llvm::Type *T);

// The 32-bit words of one padded column of a matrix struct type (the
// element of its column array); VectorWords receives the words of the
// column vector alone. 0 (and VectorWords 0) for a type of another shape.
uint32_t getMatrixColumnWords(llvm::Type *Matrix, uint32_t &VectorWords, const TypeSizeInfo &Sizes);

// A laid-out array wraps each element in an unpacked literal struct
// { value, padding... }; a GLSL struct (packed) and a matrix (named) are
// no wrappers. T is such a wrapper.
bool isPaddedArrayElement(const llvm::Type *T);
// The value a padded array element holds, or T itself when it is none.
llvm::Type *getArrayElementValueType(llvm::Type *T);

} // namespace pxc
