//===- ParserPlaceholders.h - Semantic routines still to come -------------===//
//
// Stand-ins for the semantic routines of the parser's actions (declaring,
// looking up, merging qualifiers, resolving calls, checking). Each accepts
// everything; ParserPlaceholders.def lists them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/CallResolution.h"
#include "glsl/frontend/ExpressionCheck.h"
#include "glsl/frontend/GLSLFrontendTypes.h"

namespace pxc {

struct ParseContext;
struct ParseTreeNode;
struct ParserCallRecord;

// The leaf of a use of the name at Token, carrying the symbol it names
// (scopes outward); raises the context's largest referenced precision.
// Stand-in: an undeclared name is not reported until functions and every
// built-in are declared, so that calls and built-ins still parse.
ParseTreeNode *DeclareIdentifier(ParseContext *Context, ScannerToken *Token);

// The names of the routines still standing in, in ParserPlaceholders.def
// order.
const char *const *GetParserPlaceholders(unsigned *CountOut);

} // namespace pxc
