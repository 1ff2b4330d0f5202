//===- SemanticSupport.h - Small routines shared by the semantic checks ---===//
//
// Routines the parser's actions and the semantic checks share: literal
// conversion, the parser's record chain and scopes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstddef>
#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct FullySpecifiedType;
struct LayoutEntry;
struct ParseContext;
struct ParseTreeNode;
struct QualifiedType;
struct StructMember;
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
// fraction, an optional exponent; a suffix is ignored), computed digit by
// digit in double precision. 0 when every digit is zero, when an exponent
// marker has no digit, and when the text has neither a "." nor an
// exponent.
double ParseFloatLiteral(const char *Text);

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

// The end of the number at Text: digits, optionally "." and digits,
// optionally an exponent with its sign and digits.
const char *ScanNumberLiteralEnd(const char *Text);

// Names ------------------------------------------------------------------------

// The name of a new result symbol into Buffer (Size bytes):
// "@result_<type keyword>@<n>", or for a struct
// "@result_<definition name>_struct@<n>", with the context's result
// counter, which then grows. False (an internal error counted) for a
// struct without a definition name; the text is cut to Size.
bool MakeResultName(ParseContext *Context, const QualifiedType *Type, char *Buffer, size_t Size);
// The length MakeResultName would write, without the NUL (no counter change).
size_t MakeResultNameLength(ParseContext *Context, const QualifiedType *Type);
// Adds a record the compiler made (a folded value, a result) to the program
// table under a new result name of its type. Its id, or 0 when it could not
// be named or added (nothing counted: the caller decides).
SymbolId AddResultSymbol(ParseContext *Context, const FullySpecifiedType *Record);

// A new string naming a function by its parameter types:
// "<name>@fn@" (or "<struct>_<name>@method@" for a method, whose first
// parameter is written "this"), then each parameter's type keyword
// ("struct" and its definition's name for a struct), with "[]" and one
// "[<size>]" per dimension for an array. Null when out of memory.
char *MakeFunctionSignatureName(SymbolTable *Table, const char *StructName, const char *Name,
                                uint32_t ParameterCount, const QualifiedType *Parameters);

// A new string "@sub_type@Name" (null when out of memory).
char *MakeSubroutineTypeName(const char *Name);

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

// Implicit conversions ---------------------------------------------------------

// Bits of the implicit conversions allowed at the parse's version and
// extensions.
enum ImplicitConversionFlag : uint32_t {
  kConvertIntToFloat = 1u << 0,
  kConvertUintToFloat = 1u << 1,
  kConvertIntToUint = 1u << 2,
  kConvertFloatToDouble = 1u << 3, // also float and double matrices to double matrices
  kConvertIntToDouble = 1u << 4,
  kConvertUintToDouble = 1u << 5,
};

// Whether doubles exist here (the version, or GL_ARB_gpu_shader_fp64).
bool DoublesAvailable(ParseContext *Context);

// The conversions allowed here (ImplicitConversionFlag bits).
uint32_t GetImplicitConversionFlags(ParseContext *Context);

// Whether a value of type specifier From converts implicitly to To under
// Flags: equal types always; else types of the same component and column
// counts by the bit that covers the pair.
bool IsImplicitlyConvertible(uint32_t From, uint32_t To, uint32_t Flags);

// Variables ---------------------------------------------------------------------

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

// Gives every interface variable of the storage that has array dimensions
// Size as its first dimension (an input layout fixing the size of the
// per-vertex input arrays).
void SetPendingArraySizes(ParseContext *Context, uint32_t Storage, int32_t Size);

// "invariant name;" and "precise name;" on a declared variable. False only
// for an internal error; user errors are reported at the token.
bool DeclareInvariant(ParseContext *Context, const ScannerToken *Token);
bool DeclarePrecise(ParseContext *Context, const ScannerToken *Token);

// The value of the node's symbol when it is an int or uint variable with a
// constant value.
bool GetConstantIntValue(ParseContext *Context, const ParseTreeNode *Node, int32_t *Value);

// The members of a built-in interface block while it is being assembled.
struct PerVertexMemberList {
  uint32_t count;
  StructMember *members; // malloc'd, grown one member at a time
};

// Grows the array by one cleared member named Name (a copy) and returns
// it; null, the array and count unchanged, when out of memory.
StructMember *AppendNamedRecord(uint32_t *Count, StructMember **Members, const char *Name);

// Appends "gl_ClipDistance", a highp float array whose dimension array is
// *SizeWord itself (not a copy: the member list's owner keeps it alive and
// must not free it with the member), sized (kind 3) unless the word is -1.
bool AppendClipDistanceMember(PerVertexMemberList *List, int32_t *SizeWord);

// Types of structs ----------------------------------------------------------------

// Equal type specifiers and, for structs, SameStructType.
bool SameType(ParseContext *Context, const QualifiedType *A, const QualifiedType *B);
// The same struct, or storage variants of the same base definition.
bool SameStructType(ParseContext *Context, const QualifiedType *A, const QualifiedType *B);

// The variant of struct StructId for a storage qualifier: the base
// definition itself for a block of storage below 8 (other than shared),
// else a variant "<name>@<n>@struct_def" found by storage, block flag and
// layout entries, or made from the base definition with its members moved
// to the storage. IdOut receives it (0 on failure), FlagWordOut the flag
// word its declarations store as block flags.
bool InstantiateStructForStorage(ParseContext *Context, bool BlockFlag, SymbolId StructId,
                                 uint32_t Storage, uint32_t Interpolation, uint32_t EntryCount,
                                 LayoutEntry *Entries, SymbolId *IdOut, uint32_t *FlagWordOut);

// The position transform ---------------------------------------------------------

// Called for each assignment (Target = Value) of a vertex shader: records
// in the target's record, and for gl_Position in the context, whether the
// value is a mat4 uniform times a vec4 made of an attribute and constants.
void RecordPositionPattern(GLSLCompilerState *State, ParseContext *Context,
                           ParseTreeNode *Target, ParseTreeNode *Value);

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

// Turns a folded Node of any kind into a use of Symbol (ReplaceWithSymbol),
// its children's groups (CollectFoldedGroups) moved below it.
bool ReplaceFoldedWithSymbol(ParseContext *Context, ParseTreeNode *Node, SymbolId Symbol);

// The call-depth walk from a function (main, by the driver): counts visits,
// records each function's greatest depth (its call-order word) and spreads
// the called-in-control-flow flag to callees. False with the recursion
// error past kMaxCallDepth levels, or with an internal error for a missing
// function record.
constexpr uint32_t kMaxCallDepth = 1024;
bool CheckCallDepth(ParseContext *Context, SymbolId Function, uint8_t Flag, uint32_t *Depth);

} // namespace pxc
