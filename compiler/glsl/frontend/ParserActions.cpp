//===- ParserActions.cpp - The parser's action functions ------------------===//
//
// The actions that still run only the default action are defined here from
// their ParserActions.def rows; the filled ones are written out below.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/ParserActions.h"

namespace pxc {

namespace {

// The default action: the result is the first right-hand value (both
// words), set before every action; an empty alternative makes nothing.
bool runDefaultParserAction(ParserValue &Result, const ParserValue *Rhs) {
  if (!Rhs)
    Result = ParserValue{nullptr, nullptr};
  return true;
}

} // namespace

#define PXC_ACTION_Pending(Name)                                                                   \
  bool Act##Name(ParseContext *, ParserValue &Result, ParserValue *Rhs) {                          \
    return runDefaultParserAction(Result, Rhs);                                                    \
  }
#define PXC_ACTION_Filled(Name)
#define GLSL_PARSER_ACTION(Name, Status) PXC_ACTION_##Status(Name)
#include "glsl/frontend/ParserActions.def"
#undef PXC_ACTION_Pending
#undef PXC_ACTION_Filled

const ParserActionInfo *GetParserActions(unsigned *CountOut) {
  static const ParserActionInfo Actions[] = {
#define GLSL_PARSER_ACTION(Name, Status) {#Name, ParserActionStatus::Status},
#include "glsl/frontend/ParserActions.def"
  };
  if (CountOut)
    *CountOut = sizeof(Actions) / sizeof(Actions[0]);
  return Actions;
}

} // namespace pxc
