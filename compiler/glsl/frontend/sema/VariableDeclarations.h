//===- VariableDeclarations.h - Declaring variables -----------------------===//
#pragma once

#include "glsl/frontend/sema/Declarations.h"

namespace pxc {

// Declares Name with the type in the program table's current scope after
// the identifier, redeclaration and storage rules; reports at Token. The
// id of the new (or redeclared) variable, 0 when it was refused.
// LastBufferMember as in VariableFacts.
SymbolId DeclareVariable(ParseContext *Context, const ScannerToken *Token, const char *Name,
                         const QualifiedType &Type, uint32_t UsageFlags,
                         bool LastBufferMember = false);

// What a declaration carries beyond its type. A built-in skips the
// redeclaration lookups and the "gl_" rule; the built-in declarations
// make theirs without a parse context and without a token.
struct VariableFacts {
  bool builtIn = false;
  uint32_t builtInId = 0;
  uint32_t usageFlags = 0;
  uint32_t constantSize = 0; // bytes copied from constantValue
  const void *constantValue = nullptr;
  // The last member of a buffer block without an instance name: an
  // unsized array is sized when the shader runs.
  bool lastBufferMember = false;
};
// DeclareVariable into Table; Context may be null for a built-in (then the
// rules that need a parse are skipped and the data is the state's owner).
SymbolId DeclareVariable(GLSLCompilerState *State, ParseContext *Context, SymbolTable *Table,
                         const ScannerToken *Token, const char *Name, const QualifiedType &Type,
                         const VariableFacts &Facts);

// An array declared again: the existing one may take a size no smaller
// than its highest index used, or be repeated on desktop from another
// shader. The id, or 0 when refused.
SymbolId CheckArrayRedeclaration(ParseContext *Context, const ScannerToken *Token, const char *Name,
                                 const QualifiedType &Type, FullySpecifiedType *Existing,
                                 SymbolId Id);

// A geometry input array declared with a size: the size must be the input
// primitive's vertex count once the primitive is declared, and the same as
// every other sized input's before that (the primitive checks those when
// it comes). Reports at Token with Name.
bool CheckGeometryInputSize(ParseContext *Context, const ScannerToken *Token, const char *Name,
                            int32_t Size);

// A tessellation control output array declared with a size: the size
// must be the vertices layout's count once declared, and within the
// patch-vertices limit. Reports at Token with Name.
bool CheckTessControlOutputSize(ParseContext *Context, const ScannerToken *Token, const char *Name,
                                int32_t Size);

// patch written without in or out: it leaves the storage at the patch
// word alone, with no storage qualifier set.
inline bool PatchWrittenAlone(const TypeQualifierSet &Q) {
  return Q.auxiliarySet && !Q.storageSet &&
         (Q.storage == GSQ_TessConstData || Q.storage == GSQ_TessEvalConst);
}

// The precision of a declared type: the written one, else the default in
// force, else highp where the language has no defaults to miss.
void ApplyDefaultPrecision(ParseContext *Context, const ScannerToken *Token, QualifiedType &Type);

// The precision the driver forces on the type's class (float, int,
// sampler, image), 0 when none.
uint32_t ForcedTypeClassPrecision(const GLSLCompilerData *Data, uint32_t Type);
// The driver's forced precision of a declared type: for every
// declaration, else by type class, else by storage class; 0 when none.
uint32_t ForcedPrecision(const GLSLCompilerData *Data, const QualifiedType &Type);

// A declarator's variable: its sampler, compute and struct checks, its
// array dimensions (Array, outermost first, before the type's own), the
// symbol, its struct variant for the storage. The last member of a buffer
// block may leave only its outermost dimension unsized, which is sized
// when the shader runs. The identifier
// node, kind 64 when the variable was refused; null when the parse must
// end.
ParseTreeNode *DeclareSingleVariable(ParseContext *Context, const DeclaredType *Declared,
                                     ScannerToken *Name, const ArraySpecifierValue *Array,
                                     bool HasInitializer, bool LastBufferMember = false);

// The rules of a built-in declared again (Name names one of the table's
// parent); the built-in's id, or 0 when refused.
SymbolId RedeclareBuiltIn(ParseContext *Context, const ScannerToken *Token, const char *Name,
                          const QualifiedType &Type, FullySpecifiedType *BuiltIn,
                          SymbolId BuiltInId);

// The rules of an input or output (storages 4-6, 9-12 and 14-20) by stage,
// version and extension; may clear the centroid bit. False when refused.
bool CheckInterfaceRules(ParseContext *Context, const ScannerToken *Token, const char *Name,
                         QualifiedType &Type);

// The layout values of a declaration of Count elements against the
// driver's limits: image formats and bindings, sampler bindings, block
// bindings, alignments, uniform locations, atomic-counter bindings and
// offsets (taking the binding's next free offset when none is given).
// Errors are reported at Token; false when the declaration is refused.
bool CheckLayoutRanges(ParseContext *Context, const ScannerToken *Token, const char *Name,
                       QualifiedType &Type, uint32_t BuiltInId, uint64_t Count);

// Explicit locations within one shader (LocationOverlaps.cpp). The number
// of locations a declaration of the type takes in its location space; a
// block member's outer dimension is never a per-vertex one.
uint64_t InterfaceLocationCount(ParseContext *Context, const QualifiedType &Type, bool BlockMember);
// Reports the location-limit error at Token and returns false when the
// Count locations of an input or output from First run past the varying
// location limit; true for a negative First (no location).
bool CheckVaryingLocationRange(ParseContext *Context, const ScannerToken *Token, int64_t First,
                               uint64_t Count);
// Notes Count locations from First in the type's location space; reports
// at Token and returns false when one of them was taken already, or when
// an array or a block member (BlockMember) would share a location with a
// variable at a component. Desktop vertex inputs and storages without
// locations are not noted. A member of a block laid at its members'
// components (LaidApart) takes a location for each of its elements and
// columns, as a variable at a component does.
bool NoteExplicitLocations(ParseContext *Context, const ScannerToken *Token,
                           const QualifiedType &Type, int64_t First, uint64_t Count,
                           bool BlockMember = false, bool LaidApart = false);
// The same for a declaration with a location layout value; true without.
bool NoteExplicitLocation(ParseContext *Context, const ScannerToken *Token,
                          const QualifiedType &Type);
// How many inputs or outputs of Storage's location space were noted at a
// component (a variable, a block member, or a later element's member)
// taking one of the locations from First to End.
uint32_t VaryingsAtComponentsWithin(const ParseContext *Context, uint32_t Storage, int64_t First,
                                    int64_t End);
// The token of the latest input or output declaration noted in Storage's
// location space taking one of the locations from First to End; null
// when none was.
const ScannerToken *LatestVaryingDeclarationWithin(const ParseContext *Context, uint32_t Storage,
                                                   int64_t First, int64_t End);
// Counts a fragment output the shader declares; in GLSL ES, where every
// output needs a location once there are several, reports at Token the
// first output that makes one of them go without.
void NoteFragmentOutput(ParseContext *Context, const ScannerToken *Token,
                        const QualifiedType &Type);
// Refuses, at its declaration, each fragment output without a location
// whose locations, placed as the code places them around the declared
// ones, do not all lie below gl_MaxDrawBuffers (the render target it
// stands for would not exist). False when one was refused.
bool RefuseFragmentOutputsPastDrawBuffers(ParseContext *Context);

// A variable the compiler makes (constant data, internal uniforms): not
// assignable, an array of one dimension when ArraySize is -1 (unsized) or
// positive, declared with the reuse flag so that a second call with the
// name gives the same symbol. False (an internal error counted) when it
// cannot be added.
bool DeclareInternalVariable(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                             int32_t ArraySize, uint32_t BuiltInId, uint32_t Type, uint32_t Storage,
                             uint32_t Precision, SymbolId *IdOut);

// The constant of a colour-standard word ("itu_601", "itu_601_full_range",
// "itu_709"), as a leaf; null with an internal error for another word.
ParseTreeNode *DeclareYuvCscConstant(ParseContext *Context, ScannerToken *Token);

// Whether vertex inputs may be doubles here.
bool AllowDoubleVertexInputs(ParseContext *Context);

} // namespace pxc
