//===- SpvMatrixLayoutSteps.h - Matrix, vector and access layout steps -*- C++ -*-===//
//
// Steps that make the memory layout of matrices and small vectors explicit
// in the instructions, so that the translator addresses memory element by
// element. Each answers whether it changed the module.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

class SpvModule;

// Matrix members of structs get matrix types carrying their MatrixStride
// and RowMajor.
bool createAlignedAndRowMajorMatrixTypes(SpvModule &Module);
// Column accesses of row-major matrices become component accesses.
bool rewriteColumnsOfRowMajorMatrices(SpvModule &Module);
// Vector accesses not 4-byte aligned or sized become component accesses.
bool rewriteUnalignedVectorLoadAndStore(SpvModule &Module);
// Accesses of one vector component become whole-vector accesses.
bool rewriteVectorElementLoadsAndStores(SpvModule &Module);

} // namespace pxc
