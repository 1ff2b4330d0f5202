//===- InitialiserChecks.h - What a declaration's initialiser settles -----===//
#pragma once

namespace pxc {

struct ParseContext;
struct ParseTreeNode;

// For the "=" node (kind 37) of a declared variable and its initialiser,
// once their types agree: records the initialiser (a different second one
// is an error), refuses non-constant global initialisers where the
// language has none, and sizes an unsized array variable from the
// initialiser. False when an error was reported.
bool ASTRecordInitialiser(ParseContext *Context, ParseTreeNode *Assign);

} // namespace pxc
