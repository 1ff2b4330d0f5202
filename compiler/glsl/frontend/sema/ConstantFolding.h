//===- ConstantFolding.h - Compile-time values of constant expressions ----===//
//
// An operator node whose operands are all constants with values is
// computed here and replaced by the constant holding its value, so that
// constant expressions can size arrays, label cases and initialise const
// variables.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct ParseContext;
struct ParseTreeNode;

// Folds Node (its operands already typed) into a constant of precision
// Precision: true and the constant's id in *Out when folded and the node
// rewritten to name it; false when the node stays run-time code (or an
// error was reported).
bool ASTFoldConstantExpression(ParseContext *Context, ParseTreeNode *Node, uint32_t Precision,
                               SymbolId *Out);

// Folds an index (kind 2) of a constant array, vector or matrix by a
// constant within its bounds into the constant element, component or
// column; false (nothing reported) otherwise.
bool ASTFoldConstantIndex(ParseContext *Context, ParseTreeNode *Node, SymbolId *Out);

// Folds a field selection (kind 1) of a constant holding a value into the
// constant member (struct value) or the constant components (swizzle);
// false (nothing reported) otherwise.
bool ASTFoldConstantField(ParseContext *Context, ParseTreeNode *Node, SymbolId *Out);

// Determinant of a column-major mat2, mat3 or mat4 of Type; 0 for any
// other type.
float ASTMatrixDeterminant(const float *Data, uint32_t Type);

} // namespace pxc
