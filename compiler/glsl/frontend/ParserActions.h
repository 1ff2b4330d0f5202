//===- ParserActions.h - The parser's action functions --------------------===//
//
// Each grammar alternative's reduction calls one action function, named by
// its row of ParserActions.def. An action receives the parse context, the
// result value (already holding the first right-hand value, or empty for an
// empty alternative) and the right-hand values in order (null for an empty
// alternative); false ends the parse at once (kParseAborted), after the
// action reported why or counted an internal error.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/Parser.h"

namespace pxc {

#define GLSL_PARSER_ACTION(Name, Status)                                                           \
  bool Act##Name(ParseContext *Context, ParserValue &Result, ParserValue *Rhs);
#include "glsl/frontend/ParserActions.def"

// The status of each action, for the tests that list the pending ones.
enum class ParserActionStatus : uint8_t { Pending, Filled };

struct ParserActionInfo {
  const char *name;
  ParserActionStatus status;
};

// The actions in grammar order.
const ParserActionInfo *GetParserActions(unsigned *CountOut);

} // namespace pxc
