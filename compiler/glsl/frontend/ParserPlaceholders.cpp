//===- ParserPlaceholders.cpp - Semantic routines still to come -----------===//
#include "glsl/frontend/ParserPlaceholders.h"

namespace pxc {

bool ASTCheckExpression(ParseContext *, ParseTreeNode *) { return true; }

const char *const *GetParserPlaceholders(unsigned *CountOut) {
  static const char *const Names[] = {
#define GLSL_PARSER_PLACEHOLDER(Name) #Name,
#include "glsl/frontend/ParserPlaceholders.def"
  };
  if (CountOut)
    *CountOut = sizeof(Names) / sizeof(Names[0]);
  return Names;
}

} // namespace pxc
