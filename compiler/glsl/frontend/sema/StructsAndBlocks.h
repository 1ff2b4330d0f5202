//===- StructsAndBlocks.h - Struct types and interface blocks -------------===//
//
// A struct and an interface block share one representation, the
// StructDefinition symbol, and one construction path: the parser collects
// the member groups, BuildStructType makes the members, flags, sizes and
// member locations, and DeclareStructOrBlock checks the name and adds the
// definition (and a struct's constructor).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/sema/Declarations.h"

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

// One member name of a group, with its own array dimensions.
struct StructDeclaratorValue {
  ScannerToken *name;
  const ArraySpecifierValue *array; // or null
  StructDeclaratorValue *next;
};

// "type a, b[2];" inside a struct or block: one type, its names.
struct StructMemberGroup {
  DeclaredType *type;
  ScannerToken *typeToken;
  const TypeQualifierSet *qualifiers; // as written, or null
  LayoutListElement *layouts;         // the member's layouts (blocks)
  StructDeclaratorValue *first;
  StructDeclaratorValue *last;
  StructMemberGroup *next;
  uint8_t ownLocation; // a block member with its own location
};

struct StructMemberGroupList {
  StructMemberGroup *first;
  StructMemberGroup *last;
};

// StructDefinition::flags of a built-in block (gl_PerVertex) that the
// shader declared again.
constexpr uint32_t kStructRedeclared = 0x8;

// Structs may nest this many levels deep (a struct of a struct of ...);
// deeper chains are refused where they are declared, so that the work per
// storage variant stays bounded.
constexpr uint32_t kMaxStructNesting = 64;
// A struct or block, its arrays at their sizes, takes at most this many
// bytes; a larger one is refused.
constexpr uint64_t kLargestStructSize = UINT32_MAX;

// A struct or block name the shader declared, in the scope it was declared
// in; variables of the same scope may not take it (GLSL 1.10 section 4.2:
// variables and structure names share one name space).
struct DeclaredTypeName {
  DeclaredTypeName *next;
  const char *name; // a copy, kept with the stream
  int32_t scope;
  bool block;
};
// Notes Name as declared in the current scope; false only out of memory.
bool NoteDeclaredTypeName(ParseContext *Context, const char *Name, bool Block);
// Whether a struct or block (only a block with BlocksOnly) of that name
// was declared in the current scope.
bool IsDeclaredTypeNameInScope(const ParseContext *Context, const char *Name,
                               bool BlocksOnly = false);

// Whether a block (Block) or an interface-wide declaration (layout(...)
// in; and the like) of Storage is allowed here; reports why not.
// UnsizedInstanceArray: the block's instance is an array without a size.
bool CheckInterfaceBlockSupport(ParseContext *Context, const ScannerToken *Token, uint32_t Storage,
                                bool Block, bool HasInstanceName, bool UnsizedInstanceArray);

// Builds and declares the definition of a struct (Block false; Qualifiers
// null) or a block (Qualifiers its storage, memory and layout entries).
// Returns the new definition's symbol id, 0 after a reported error. With
// SizeEffects, the side effects of the members' sizes go there (a leaf
// of ASTKeepSizeEffects, null when none) for the declaration to run.
SymbolId BuildStructType(ParseContext *Context, bool Block, bool HasInstanceName, const char *Name,
                         const QualifiedType *Qualifiers, const StructMemberGroupList *Groups,
                         ScannerToken *NameToken, ParseTreeNode **SizeEffects);

// Checks the name of a struct or block and adds its definition under
// "Name@storage@struct_def" (a struct also gets its constructor). Token
// may be null (definitions the compiler makes). IdOut receives the id of
// the definition, which may be one another shader of the program made.
bool DeclareStructOrBlock(GLSLCompilerState *State, SymbolTable *Table, const ScannerToken *Token,
                          const char *Name, StructDefinition *Definition, SymbolId *IdOut);

// The copy of a vertex output block whose members fall into several
// interpolation-and-precision classes, which the second variable of a
// split output ("<name>@vertex_out_var") takes as its type:
// "<block>@out@struct_def_vertex_out_block", its struct members moved to
// their vertex-output definitions. One copy per block; IdOut receives it.
bool DeclareSplitOutputBlock(ParseContext *Context, SymbolId BlockId, SymbolId *IdOut);

// The shader's declaration of the built-in block gl_PerVertex of the
// definition's storage (Definition holds the members as written): the
// block keeps the built-in members named, in the order written, and loses
// the others. Once per shader, before any use; later shaders of the
// program must repeat the list. IdOut receives the built-in block's id.
bool RedeclarePerVertexBlock(GLSLCompilerState *State, SymbolTable *Table,
                             const ScannerToken *Token, StructDefinition *Definition,
                             SymbolId *IdOut);

} // namespace pxc
