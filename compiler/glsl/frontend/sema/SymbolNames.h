//===- SymbolNames.h - Names of the symbols the checks make ---------------===//
//
// The names the checks give the symbols they make: results of folded
// values, function signatures and subroutine types.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstddef>
#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct FullySpecifiedType;
struct ParseContext;
struct QualifiedType;
struct SymbolTable;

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

// The name of a call's result into Buffer (Size bytes), cut to Size:
// "@function_call_<method>_<name>_<type keyword>@<n>". False when the name
// was cut (it may then repeat another).
bool MakeCallResultName(char *Buffer, size_t Size, const char *Method, const char *Name,
                        const char *TypeText, uint32_t Counter);

// A new string "@sub_type@Name" (null when out of memory).
char *MakeSubroutineTypeName(const char *Name);

// Whether a declared name containing "__" is an error: GLSL ES 1.00 and
// desktop GLSL before 4.20 reserve such names as future keywords, while
// later versions reserve them to the implementation without making their
// declaration an error.
bool IsRefusedUnderscoreName(const GLSLCompilerState *State, const char *Name);

} // namespace pxc
