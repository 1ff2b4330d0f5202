//===- MatrixShapes.cpp - Matrix elements and shapes for the matrix bodies ===//

#include "builtins/image/MatrixShapes.h"

using namespace llvm;

namespace pxc {

// Builds the extraction path to one matrix element and tests types against an expected shape.
BuiltinElementRef matrixElementOf(const BuiltinValue &M, unsigned Column, unsigned Row) {
  Type *T = M.getType();
  Type *Columns = T->isStructTy() ? T->getContainedType(0) : T;
  BuiltinOperandList Path;
  if (T->isStructTy())
    Path.push_back(BuiltinOperand(0u));
  Path.push_back(BuiltinOperand(Column));
  // A padded column adds an index: in a struct matrix, element (2, 1) has the path 0, 2, 0, 1
  // instead of 0, 2, 1.
  if (Columns->isArrayTy() && Columns->getArrayElementType()->isStructTy())
    Path.push_back(BuiltinOperand(0u));
  Path.push_back(BuiltinOperand(Row));
  return M.at(Path);
}

bool hasMatrixShape(Type *T, unsigned Columns, unsigned Rows, Type *Element) {
  const MatrixShape S = matrixShape(T);
  return S.Columns == Columns && S.Rows == Rows && S.ElementType == Element;
}

bool isVectorOf(Type *T, unsigned Lanes, Type *Element) {
  // Scalars and scalable vectors fail the cast and give false.
  auto *VT = dyn_cast<FixedVectorType>(T);
  return VT && VT->getNumElements() == Lanes && VT->getElementType() == Element;
}

} // namespace pxc
