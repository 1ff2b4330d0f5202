//===- ParserActions.h - The parser's action functions --------------------===//
//
// Each grammar alternative's reduction calls one action function, named by
// its row of ParserActions.def. An action receives the parse context, the
// result value (already holding the first right-hand value, or empty for an
// empty alternative) and the right-hand values in order (null for an empty
// alternative); false ends the parse at once (PR_Aborted), after the
// action reported why or counted an internal error.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/parse/Parser.h"

namespace pxc {

struct ParseTreeNode;

// The value of a call's identifier, header and argument productions: the
// call being built.
struct ParserCallRecord {
  ParseTreeNode *call;   // kind 5 (62 for a call through a subroutine uniform)
  ParseTreeNode *object; // a method call's object
  const char *methodName;
  uint32_t constructedType; // a constructor's type specifier
  uint8_t constructor;
  uint32_t arrayDimensionCount;
  int32_t *arraySizes;
  // An array constructor's size effects (DeclaredType::sizeEffects).
  ParseTreeNode *sizeEffects;
};

// The two branches of an if statement (the else branch may be null).
struct ParserSelectionRecord {
  ParseTreeNode *whenTrue;
  ParseTreeNode *whenFalse;
};

// An open switch: the depths at its start (innermost first).
struct ParserSwitchRecord {
  uint32_t conditionalDepth;
  uint32_t loopDepth;
  ParserSwitchRecord *next;
};

// The default action: the result is the first right-hand value (both
// words), set before every action; an empty alternative makes nothing. The
// actions that run only it are inline, so that their reductions (most are
// the unit steps of an expression) cost no call.
inline bool RunDefaultParserAction(ParserValue &Result, const ParserValue *Rhs) {
  if (!Rhs)
    Result = ParserValue{nullptr, nullptr};
  return true;
}

#define PXC_ACTION_DECLARE_Pending(Name)                                                           \
  inline bool Act##Name(ParseContext *, ParserValue &Result, ParserValue *Rhs) {                   \
    return RunDefaultParserAction(Result, Rhs);                                                    \
  }
#define PXC_ACTION_DECLARE_Filled(Name)                                                            \
  bool Act##Name(ParseContext *Context, ParserValue &Result, ParserValue *Rhs);
#define GLSL_PARSER_ACTION(Name, Alternative, Status) PXC_ACTION_DECLARE_##Status(Name)
#include "glsl/frontend/parse/ParserActions.def"
#undef PXC_ACTION_DECLARE_Pending
#undef PXC_ACTION_DECLARE_Filled

// The status of each action, for the tests that list the pending ones.
enum class ParserActionStatus : uint8_t { Pending, Filled };

struct ParserActionInfo {
  const char *name;
  const char *alternative; // "PostfixExpression5": the grammar's fifth postfix_expression
  ParserActionStatus status;
};

// The actions in grammar order.
const ParserActionInfo *GetParserActions(unsigned *CountOut);

} // namespace pxc
