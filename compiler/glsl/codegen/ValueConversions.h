//===- ValueConversions.h - Helpers of the layout conversions -------------===//
//
// Splats built over undef lanes (LLVM's own builder uses poison), and the
// padded array types of constructor arguments.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"

#include <cstdint>
#include <utility>

namespace llvm {
class Module;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class TypeTranslator;

// V in every lane of an n-lane vector: an insertelement into an undef
// one-lane vector, then a shuffle with an all-zero mask.
llvm::Value *createVectorSplat(GLSLIRBuilder &Builder, llvm::Value *V, uint32_t N);

struct PaddedArrayRequest {
  uint32_t typeSpecifier;
  uint32_t length;
  TypeTranslator *translator;
};

// [length x { element, padding... }] for the GLSL type's element (the
// element itself for length 0); the pair's second is reserved (0).
std::pair<llvm::Type *, uint32_t> getPaddedArrayType(const PaddedArrayRequest &Request,
                                                     llvm::Module &M);

// The matrix type specifier of the transposed shape (matCxR to matRxC);
// square matrices and non-matrices stay themselves.
uint32_t transposedMatrixType(uint32_t TypeSpecifier);

} // namespace pxc
