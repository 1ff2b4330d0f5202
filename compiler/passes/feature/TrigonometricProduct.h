//===- TrigonometricProduct.h - sin(x)·cos(x) as sin(2x)/2 ----------------===//
//
// A fast product holding both the native sine and the native cosine of one
// value saves a transcendental call: sin(x)·cos(x) = sin(2x) / 2.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class Function;
class Instruction;
class Type;
} // namespace llvm

namespace pxc {

// Orders types: integers by width, floating point by width | 0x8000,
// vectors by (element count << 16) | the element's key.
uint32_t trigTypeKey(llvm::Type *T);
// In a list sorted by trigTypeKey of the return types: the function
// returning exactly T, or null.
llvm::Function *findByReturnType(llvm::ArrayRef<llvm::Function *> Sorted, llvm::Type *T);

// Rewrites G, a fast floating-point multiply whose operand 0 holds a call of
// F1 and operand 1 a call of F2 (each alone or times one other factor), when
// both calls take the same instruction x: the sine becomes
// native_sin(x * 2.0) / 2.0 and the cosine drops out of the product.
bool rewriteSinCosProduct(llvm::Instruction *G, llvm::Function *F1, llvm::Function *F2);

} // namespace pxc
