//===- SemanticSupport.h - Small routines shared by the semantic checks ---===//
//
// Routines the parser's actions and the semantic checks share: literal
// conversion, the parser's record chain and scopes, default precisions,
// sampler availability and tree rewrites. Names of made symbols, implicit
// conversions, variables, struct identity and the position transform have
// headers of their own.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstddef>
#include <cstdint>

namespace pxc {

struct FullySpecifiedType;
struct ParseContext;
struct ParseTreeNode;
struct QualifiedType;
struct SymbolTable;

// A zero-filled record of Size bytes on the token stream's record chain,
// freed with the stream; null (out of memory counted) on failure.
void *AllocParserRecord(ParseContext *Context, size_t Size);

// A leaf whose symbol is the constant of the integer literal at Token (an
// int, or a uint for code 439), read with base 0: a uint must be at most
// 2^32 - 1, an int must lie between -2^31 and 2^32 - 1 and keeps its low 32
// bits (4294967295 is -1). Null with an internal error counted when the
// literal is out of range or the constant cannot be made.
ParseTreeNode *MakeIntegerConstantNode(ParseContext *Context, ScannerToken *Token);

// The value of a floating-point literal's text (digits, an optional
// fraction, an optional exponent; a suffix is ignored): the nearest double,
// infinity past the largest. 0 when every digit is zero, when an exponent
// marker has no digit, and when the text has neither a "." nor an
// exponent.
double ParseFloatLiteral(const char *Text);
// The same as the nearest float (not the nearest double rounded again).
float ParseFloatLiteralAsFloat(const char *Text);

// Default precisions ------------------------------------------------------------

// Makes Precision the default of the type in the current scope (a
// "@precision_modifier@<type>" symbol) and in the context's cache. False
// with an internal error for a type without a default precision or a
// failed add.
bool SetDefaultPrecision(ParseContext *Context, uint32_t Precision, uint32_t Type);

// The default precision of the type at this point of the parse; 0 when
// none. An internal error for a type without one.
uint32_t GetDefaultPrecision(ParseContext *Context, uint32_t Type);

// Closes the innermost scope; the default precisions declared in it no
// longer apply.
bool PopScopeAndRestorePrecision(ParseContext *Context);

// Types ------------------------------------------------------------------------

// Whether an image format layout identifier suits the type specifier (the
// format's texel class; implementation_defined suits every type).
bool ImageFormatMatchesType(uint32_t LayoutId, uint32_t Type);

// Bytes of a type: a struct's from its definition, else its row's; with
// arrays multiplied by every dimension unless the first is unsized. 0 with
// an internal error counted for a missing definition or type.
uint32_t TypeSize(ParseContext *Context, const QualifiedType *Type, bool WithArrays);

// Whether the sampler type is available here (sampler3D by version or
// GL_OES_texture_3D, the external samplers by their extensions, which are
// marked used); reports at the token why not.
bool CheckSamplerTypeSupport(ParseContext *Context, const ScannerToken *Token,
                             const QualifiedType *Type);

// The tree -------------------------------------------------------------------

// Whether the subtree has a node with side effects (increments,
// decrements, calls and assignments); a leaf has none.
bool ContainsNodeOfKinds(const ParseTreeNode *Node);

// Removes Parent's child at Index, its own children first; a child with
// children may be removed only when it is a parenthesised expression or a
// sequence (kinds 43 and 44), or when AnyKind is set. An emptied child
// array is freed. False with an internal error for an index past the
// count or a forbidden child.
bool RemoveChildAt(ParseContext *Context, ParseTreeNode *Parent, uint32_t Index, bool AnyKind);

// Takes Parent's child at Index out whole, its own children kept, to be
// added elsewhere; null with an internal error for an index past the count.
ParseTreeNode *TakeChildAt(ParseContext *Context, ParseTreeNode *Parent, uint32_t Index);

// Moves every group (kNodeFoldedGroup) hanging directly below a leaf in the
// children's subtrees into one new group made at that leaf's token, in
// walk order (a group found below another kind joins as one child); null
// when there is none.
ParseTreeNode *CollectFoldedGroups(ParseContext *Context, uint32_t Count, ParseTreeNode **Children);

// Turns Node into a use of Symbol (kNodeLeaf, its children removed), or, when
// a child holds sequences whose earlier expressions must still run, into a
// parenthesised expression (kNodeParenthesised) of those expressions followed by a use
// of Symbol. Node's symbol becomes Symbol either way.
bool ReplaceWithSymbol(ParseContext *Context, ParseTreeNode *Node, SymbolId Symbol, bool AnyKind);

// Set in ParseTreeNode::mark (beside kNodeUsesMarked) on a node whose value
// the compiler knows only because it took the constant a plain variable was
// last assigned, and on every node folded from one: its value may be used,
// but it is no constant expression.
constexpr uint8_t kNodeVariableValue = 0x2;

// Turns a folded Node of any kind into a use of Symbol (ReplaceWithSymbol),
// its children's groups (CollectFoldedGroups) moved below it. A node folded
// from a child marked kNodeVariableValue keeps the mark.
bool ReplaceFoldedWithSymbol(ParseContext *Context, ParseTreeNode *Node, SymbolId Symbol);

// The call-depth walk from a function (main, by the driver): counts visits,
// records each function's greatest depth (its call-order word) and spreads
// the called-in-control-flow flag to callees. False with the recursion
// error past kMaxCallDepth levels, or with an internal error for a missing
// function record.
constexpr uint32_t kMaxCallDepth = 1024;
bool CheckCallDepth(ParseContext *Context, SymbolId Function, uint8_t Flag, uint32_t *Depth);

} // namespace pxc
