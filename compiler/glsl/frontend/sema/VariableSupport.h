//===- VariableSupport.h - Use tracking and statements on variables -------===//
//
// What the checks do with a declared variable: the record behind a symbol,
// reads and the uninitialised-use warning, pending array sizes,
// "invariant" and "precise", constant int values, and the member lists of
// the built-in interface blocks.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct FullySpecifiedType;
struct ParseContext;
struct ParseTreeNode;
struct StructMember;

// The variable record behind a symbol: a variable itself, or for a call
// result (kinds 2 and 7) the variable holding the callee's return value;
// IdOut receives its id. Null for other kinds; a broken link counts an
// internal error.
FullySpecifiedType *ResolveSymbolRecord(ParseContext *Context, SymbolId Id, SymbolId *IdOut);

// With parse-flag bit 1: warns once, at the node, about a local plain
// variable read before anything was assigned to it.
void WarnUninitialisedUse(ParseContext *Context, const ParseTreeNode *Node,
                          FullySpecifiedType *Record);

// Notes that the node's variable is read (and warns as above).
void MarkVariableRead(ParseContext *Context, ParseTreeNode *Node);

// The name of the first interface array of the storage declared with an
// outer size other than Size, or null.
const char *DeclaredArrayOfOtherSize(ParseContext *Context, uint32_t Storage, int32_t Size);

// Gives every interface variable of the storage that has array dimensions
// Size as its first dimension (an input layout fixing the size of the
// per-vertex input arrays).
void SetPendingArraySizes(ParseContext *Context, uint32_t Storage, int32_t Size);

// "invariant name;" and "precise name;" on a declared variable. False only
// for an internal error; user errors are reported at the token.
bool DeclareInvariant(ParseContext *Context, const ScannerToken *Token);
bool DeclarePrecise(ParseContext *Context, const ScannerToken *Token);

// Sets Flags and UF_UsedInShader on the variable Id names (Record), noting
// it for ForgetShaderUses.
void MarkUsedInShader(ParseContext *Context, SymbolId Id, FullySpecifiedType *Record,
                      uint32_t Flags);

// Clears UF_UsedInShader on every variable in reach of the program table:
// the next shader of the program starts with none used.
void ForgetShaderUses(ParseContext *Context);

// The value of the node's symbol when it is an int or uint variable with a
// constant value.
bool GetConstantIntValue(ParseContext *Context, const ParseTreeNode *Node, int32_t *Value);

// Whether the node is a sequence of several expressions, which the
// language version counts as no constant expression, whatever it folds to.
bool IsSequenceOfSeveral(const ParseContext *Context, const ParseTreeNode *Node);

// Whether the node, whatever value it was folded to, is no constant
// expression: a sequence of several expressions as above, or a value taken
// from a plain variable (kNodeVariableValue).
bool IsNotConstantExpression(const ParseContext *Context, const ParseTreeNode *Node);

// The members of a built-in interface block while it is being assembled.
struct PerVertexMemberList {
  uint32_t count;
  StructMember *members; // malloc'd, grown one member at a time
};

// Grows the array by one cleared member named Name (a copy) and returns
// it; null, the array and count unchanged, when out of memory.
StructMember *AppendNamedRecord(uint32_t *Count, StructMember **Members, const char *Name);

} // namespace pxc
