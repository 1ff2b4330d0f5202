//===- MatrixShapes.h - Matrix elements and shapes for the matrix bodies --===//
//
// A GLSL matrix is a named struct whose first member is the array of its
// columns; a column is a vector, or a one-member struct around one (a padded
// block column). Element (c, r) is column c, row r.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinGenerator.h"

namespace pxc {

// Element (Column, Row) of a matrix value, read through extractions.
BuiltinElementRef matrixElementOf(const BuiltinValue &M, unsigned Column, unsigned Row);

// Whether T is a matrix of Columns columns and Rows rows of Element.
bool hasMatrixShape(llvm::Type *T, unsigned Columns, unsigned Rows, llvm::Type *Element);

// Whether T is a vector of Lanes elements of type Element.
bool isVectorOf(llvm::Type *T, unsigned Lanes, llvm::Type *Element);

} // namespace pxc
