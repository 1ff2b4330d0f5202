//===- ExpressionCheck.h - Typing of expression nodes ---------------------===//
//
// Every operator node is typed as soon as the parser has built it: the
// operands' types are collected, converted where the language version
// allows, the result type is decided (or the error reported at the node)
// and recorded as a new symbol, and the variables read and written are
// marked. A node with an error still gets a result of its row's fallback
// type, so one bad operand makes one message.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct GLSLInfoLog;
struct ParseContext;
struct ParseTreeNode;
struct QualifiedType;

// Types the node and stores its result symbol; false when checking stopped
// (an internal error). Errors in the program are reported and give true.
// IsInitialisation is set only for the "=" of a declaration's initialiser.
bool ASTCheckExpression(ParseContext *Context, ParseTreeNode *Node, bool IsInitialisation = false);

// The operand error of a two-operand operator: with two array shapes the
// difference between them, otherwise the operand types.
void ASTReportOperandTypeError(GLSLInfoLog *Log, const ParseTreeNode *Node, const char *LeftText,
                               const char *RightText, uint32_t LeftDimensions,
                               const int32_t *LeftSizes, uint32_t RightDimensions,
                               const int32_t *RightSizes);

// Wraps child Index of Parent so that its value has the type specifier
// Type and the precision Precision (0: keep the child's). A precision-only
// change of a conditional or of a constructor call is made in place;
// anything else becomes a call of the type's constructor over the child.
// True when the child changed.
bool ASTInsertImplicitConversion(ParseContext *Context, ParseTreeNode *Parent, uint32_t Index,
                                 uint32_t Precision, uint32_t Type);

// Decides what the name of a field selection (kNodeFieldSelection) means, a struct
// member or a swizzle, gives the name node that symbol and types the
// selection; false (the name node an error node) when it means nothing.
bool ASTCheckFieldSelection(ParseContext *Context, ParseTreeNode *Selection);

// Whether taking the value of Node reads a writeonly variable that no
// operator has reported reading: the variable, its element or member, or
// one that a ?: or a , yields, looked through parentheses. GLSL 4.30
// section 4.10: such a variable is never read.
bool ReadsWriteonlyUnreported(ParseContext *Context, const ParseTreeNode *Node);

// Whether Node, looked through parentheses, is a comma expression or a
// member, component or element of one: it yields its last operand's value
// but, as any operator's result (GLSL 4.30 section 5.8), is no l-value.
bool IsCommaExpression(const ParseTreeNode *Node);

// Type specifiers by shape: the vector of Base with Count components (the
// scalar for 1) and the matrix of Base with Columns and Rows; 0 when there
// is none.
uint32_t VectorTypeOf(uint32_t Base, uint32_t Count);
uint32_t MatrixTypeOf(uint32_t Base, uint32_t Columns, uint32_t Rows);

} // namespace pxc
