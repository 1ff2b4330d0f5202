//===- Declarations.h - Qualifiers, types and declarators -----------------===//
//
// The records the parser's declaration actions build on the token stream's
// record chain (freed with the stream), and the checks that turn them into
// declared variables.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include <cstdint>

struct GLSLCompilerData;

namespace pxc {

struct ParseContext;
struct ParseTreeNode;
struct SymbolTable;

// One written layout qualifier.
struct LayoutListElement {
  ScannerToken *name;
  uint32_t id; // LayoutQualifiers.def
  int32_t value;
  LayoutListElement *next;
};

// One subroutine type of "subroutine(T1, T2, ...)".
struct SubroutineListNode {
  SymbolId id;
  SubroutineListNode *next;
};

// The qualifiers of a declaration: each single qualifier makes one with
// only its own fields set; the parser merges them into one.
struct TypeQualifierSet {
  uint8_t storageSet;
  uint8_t subroutineSet;
  uint8_t auxiliarySet;
  uint8_t precisionSet;
  uint8_t interpolationSet;
  uint8_t invariantSet;
  uint8_t layoutSet;
  uint8_t preciseSet;
  // A storage qualifier the merge refused and reported: the declaration
  // goes on without storage, and no check reports its absence again.
  uint8_t storageRefused;
  uint32_t storage;   // GLSLStorageQualifier
  uint32_t direction; // GLSLParameterQualifier
  uint32_t precision;
  uint32_t memory;    // 1 coherent, 2 volatile, 4 restrict, 8 readonly, 16 writeonly
  uint32_t auxiliary; // 1 invariant, 2 centroid, 4 flat, 8 noperspective, 16 sample
  uint32_t precise;
  LayoutListElement *layouts;
  SubroutineListNode *subroutineTypes;
};

// Auxiliary bits of TypeQualifierSet and QualifiedType.
enum AuxiliaryBit : uint32_t {
  AB_Invariant = 1,
  AB_Centroid = 2,
  AB_Flat = 4,
  AB_NoPerspective = 8,
  AB_Sample = 16,
};

// A type keyword's row, 121 a struct, 122 a subroutine type, 124 an
// inline struct definition; Id the struct or subroutine type.
struct TypeSpecifierValue {
  uint32_t code;
  SymbolId id;
  // An inline struct's member size effects, which the type takes (as
  // DeclaredType::sizeEffects); null when none.
  ParseTreeNode *sizeEffects;
};
constexpr uint32_t kTypeInlineStruct = 124;
// blockFlags bit of a type written as an inline struct definition.
constexpr uint32_t kBlockFlagInlineStruct = 1u << 28;

// One dimension of an array specifier, outermost first.
struct ArrayDimensionNode {
  ParseTreeNode *size; // null for "[]"
  ScannerToken *token; // its "["
  ArrayDimensionNode *next;
};
struct ArraySpecifierValue {
  ArrayDimensionNode *first;
  ArrayDimensionNode *last;
  uint32_t count;
};

// The value of type_specifier and fully_specified_type: the type with its
// dimensions, and what the declaration still needs of the qualifiers.
struct DeclaredType {
  QualifiedType type;
  LayoutListElement *layouts; // written layouts, until the declaration takes them
  uint32_t direction;         // a parameter's in, out or inout
  ScannerToken *qualifierToken;
  // The side effects of the sizes written on the type (a call in a
  // length() object): a leaf of one size with their groups below it, which
  // the first declarator or the array constructor takes; null when none.
  ParseTreeNode *sizeEffects;
  // How many of the first groups below sizeEffects an inline struct
  // definition's members gave.
  uint32_t inlineStructEffectGroups;
};

// The value of single_declaration and init_declarator_list.
struct DeclaratorList {
  ParseTreeNode *declaration; // kind 58, or null while there is none
  ScannerToken *typeToken;
  DeclaredType *type;
  uint8_t invariant;
};

// A parameter of a function header.
struct ParameterRecord {
  FullySpecifiedType type;
  ScannerToken *name; // null for a parameter without a name
  ParameterRecord *next;
  ParseTreeNode *sizeEffects; // as DeclaredType::sizeEffects
};

// The value of function_header and function_prototype: the function's
// name, return type and parameters, until the function is declared.
struct FunctionHeader {
  ScannerToken *name;
  FullySpecifiedType returnType;
  uint32_t parameterCount;
  ParameterRecord *first;
  ParameterRecord *last;
  // The side effects of the sizes on the return and parameter types (as
  // DeclaredType::sizeEffects): a definition's body runs them first.
  ParseTreeNode *sizeEffects;
};

// The value of parameter_declarator and parameter_type_specifier.
struct ParameterDeclarator {
  ScannerToken *typeToken;
  DeclaredType *type;
  ScannerToken *name;
  const ArraySpecifierValue *array;
};

// Layout qualifier names --------------------------------------------------------

// The id and the takes-no-value flag of a layout qualifier name: exact for
// GLSL ES, without regard to letter case for desktop GLSL. False when the
// name is unknown.
bool LookupLayoutQualifier(const GLSLCompilerData *Data, const char *Name, uint32_t *IdOut,
                           uint8_t *StandaloneOut);
// The name of a layout qualifier id (null for an unknown id).
const char *LayoutQualifierName(uint32_t Id);

// Array sizes, parameters, subroutine lists -------------------------------------

// Evaluates the new dimensions into *Sizes (outermost first; -1 unsized),
// putting the present ones after them, so that int[3] a[2] gives [2, 3].
// SizeRequired refuses unsized dimensions. Reports at the dimensions'
// tokens, or at Name. Returns the new count; on an error the sizes so far
// stay and the count is that of the sizes kept.
uint32_t ASTCheckArraySizes(ParseContext *Context, const ScannerToken *Name,
                            const ArraySpecifierValue *Dimensions, bool SizeRequired,
                            uint32_t *Count, int32_t **Sizes, ParseTreeNode *SideNode);

// Hangs Effects, the side effects of the sizes of Array, below a leaf of
// one of the sizes (Type->sizeEffects, made when there is none), for the
// declaration, constructor or function body that uses the type to run.
bool ASTKeepSizeEffects(ParseContext *Context, DeclaredType *Type, const ArraySpecifierValue *Array,
                        ParseTreeNode *Effects);

// Moves the groups below Holder, a leaf of ASTKeepSizeEffects, below
// *Into, or makes Holder *Into when that is null.
bool ASTMergeSizeEffects(ParseContext *Context, ParseTreeNode **Into, ParseTreeNode *Holder);

// Appends a parameter to the header; a void parameter is refused unless
// it is the only one and has no name (f(void) has no parameters). False
// only when out of memory.
bool ASTAddFunctionParameter(ParseContext *Context, FunctionHeader *Header, ScannerToken *Name,
                             const FullySpecifiedType &Type);

// Appends "subroutine(Name)"'s type to the qualifier's list; false with a
// message when Name names no subroutine type.
bool ASTAddSubroutineToList(ParseContext *Context, TypeQualifierSet *Qualifier,
                            const ScannerToken *Name);

// Whether a redeclaration of the block gl_PerVertex has the instance the
// stage and storage need; reports why not.
bool ASTCheckPerVertexRedeclaration(ParseContext *Context, uint32_t Stage,
                                    const ScannerToken *BlockName, uint32_t Storage,
                                    const ScannerToken *InstanceName,
                                    const ArraySpecifierValue *InstanceArray);

} // namespace pxc
