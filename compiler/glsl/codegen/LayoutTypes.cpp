//===- LayoutTypes.cpp - Padding elements and matrix columns --------------===//
#include "glsl/codegen/LayoutTypes.h"

#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

// Tells padding, matrix columns and array wrappers apart in laid-out types. Padding goes by the
// name's prefix alone, so a struct that LLVM renamed to "pd.1" on a collision still counts; the
// matrix and wrapper tests go by structure. The wrapper test relies on the padding tests, and
// unwrapping an element relies on the wrapper test.
static bool nameStartsWith(const StructType *T, StringRef Prefix) {
  return T && !T->isLiteral() && T->hasName() && T->getName().startswith(Prefix);
}

bool isPaddingStruct(const StructType *T) { return nameStartsWith(T, "pd"); }

bool isDoublePaddingStruct(const StructType *T) { return nameStartsWith(T, "dpd"); }

bool isPaddingType(const Type *T) { return isPaddingStruct(dyn_cast_or_null<StructType>(T)); }

bool isAnyPaddingType(const Type *T) {
  const auto *S = dyn_cast_or_null<StructType>(T);
  return isPaddingStruct(S) || isDoublePaddingStruct(S);
}

uint32_t getMatrixColumnWords(Type *Matrix, uint32_t &VectorWords, const TypeSizeInfo &Sizes) {
  VectorWords = 0;
  auto *M = dyn_cast_or_null<StructType>(Matrix);
  if (!M || M->getNumElements() != 1)
    return 0;
  auto *Columns = dyn_cast<ArrayType>(M->getElementType(0));
  auto *Column = Columns ? dyn_cast<StructType>(Columns->getElementType()) : nullptr;
  if (!Column || Column->getNumElements() == 0)
    return 0;
  // Both results are set only once the whole shape has matched. A column { 2-float vector, pd, pd
  // } gives VectorWords 2 and returns 4.
  VectorWords = Sizes.getNumDwords(Column->getElementType(0));
  return Sizes.getNumDwords(Column);
}

bool isPaddedArrayElement(const Type *T) {
  const auto *S = dyn_cast_or_null<StructType>(T);
  // The element count is checked before element 0 is read, since a literal struct may be empty.
  return S && S->isLiteral() && !S->isPacked() && S->getNumElements() &&
         !isAnyPaddingType(S->getElementType(0));
}

Type *getArrayElementValueType(Type *T) {
  return isPaddedArrayElement(T) ? cast<StructType>(T)->getElementType(0) : T;
}

} // namespace pxc
