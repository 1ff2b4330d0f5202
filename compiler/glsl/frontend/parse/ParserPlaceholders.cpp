//===- ParserPlaceholders.cpp - Semantic routines still to come -----------===//
#include "glsl/frontend/parse/ParserPlaceholders.h"

namespace pxc {

const char *const *GetParserPlaceholders(unsigned *CountOut) {
  // The last entry only keeps the array from being empty.
  static const char *const Names[] = {
#define GLSL_PARSER_PLACEHOLDER(Name) #Name,
#include "glsl/frontend/parse/ParserPlaceholders.def"
      nullptr,
  };
  if (CountOut)
    *CountOut = sizeof(Names) / sizeof(Names[0]) - 1;
  return Names;
}

} // namespace pxc
