//===- ParserPlaceholders.h - Semantic routines still to come -------------===//
//
// Stand-ins for the semantic routines of the parser's actions (declaring,
// looking up, merging qualifiers, resolving calls, checking). Each accepts
// everything; ParserPlaceholders.def lists them.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

struct ParseContext;
struct ParseTreeNode;

// Checks and types an expression node; false when the parse must stop.
bool ASTCheckExpression(ParseContext *Context, ParseTreeNode *Node);

// The names of the routines still standing in, in ParserPlaceholders.def
// order.
const char *const *GetParserPlaceholders(unsigned *CountOut);

} // namespace pxc
