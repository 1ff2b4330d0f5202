//===- PPExpression.h - #if expressions -----------------------------------===//
//
// Integer expressions of #if, #elif and parenthesised #line operands. Both
// the parse and the evaluation are iterative, so nesting depth costs heap,
// not stack.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct PPToken;

struct PPExprNode {
  const PPToken *Token; // operator, number or identifier
  uint32_t Code;        // the token's code
  uint8_t Unary;        // 1 for a one-operand operator
  int32_t Operands[2];  // node indices, -1 when missing
};

struct PPExpression {
  PPExprNode *Nodes;
  uint32_t Count;
  uint32_t Capacity;
  int32_t Root; // -1 when empty
};

struct PPValue {
  uint32_t Bits;
  bool Unsigned;
};

// Builds the tree of the tokens First..Last (layout tokens skipped). The
// parse errors are reported; returns false on one.
bool ParsePPExpression(GLSLCompilerState *State, PPToken *First, PPToken *Last, PPExpression *Out);
// Evaluates a parsed tree at the unit's language API (GLSL ES admits no
// identifier); returns false after reporting an error.
bool EvaluatePPExpression(GLSLCompilerState *State, uint32_t Api, const PPExpression &Expr,
                          PPValue *Out);
void FreePPExpression(PPExpression *Expr);

// Whether the token code is an operator with two operands.
bool IsPPBinaryOperator(uint32_t Code);
// The last token of the expression that starts at First, read as far as it
// goes but not past Last (layout tokens skipped): the first token that can
// continue no operand or operator ends it. An unfinished expression ends at
// the last token read, so that its parse reports it.
PPToken *PPExpressionEnd(PPToken *First, PPToken *Last);

} // namespace pxc
