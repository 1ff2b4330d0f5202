//===- StatementChecks.h - Rules of return, discard, switch and barrier ---===//
//
// The statement nodes the parser builds are checked here once their
// children are typed. Each check reports its errors at the node (or the
// child named) and returns false when the statement was rejected; the
// statement stays in the tree either way.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {

struct ParseContext;
struct ParseTreeNode;

// discard (kNodeDiscard): fragment shaders only; marks the shader as discarding.
bool ASTCheckDiscard(ParseContext *Context, ParseTreeNode *Node);

// while, do and if (kinds 50 to 52): the first child is a scalar bool;
// for (kind 49): its condition, when it has one.
bool ASTCheckCondition(ParseContext *Context, ParseTreeNode *Node);

// switch (kNodeSwitch): an integer scalar selector, a label first and none
// last, no repeated case value and one default at most.
bool ASTCheckSwitch(ParseContext *Context, ParseTreeNode *Node);

// case (kNodeCase): a constant int or uint expression.
bool ASTCheckCaseLabel(ParseContext *Context, ParseTreeNode *Node);

// A barrier call in a tessellation control shader: never inside flow
// control, never after a return of the current function.
bool ASTCheckBarrierPlacement(ParseContext *Context, ParseTreeNode *Call);

// return (kNodeReturn) against the current function's return type; a value
// converted where the language allows and stored in the function's
// return-value variable.
bool ASTCheckReturn(ParseContext *Context, ParseTreeNode *Node);

} // namespace pxc
