//===- BuiltInSymbols.h - The built-ins as the driver declares them -------===//
//
// What the compile driver calls to fill and to reuse the "Built-in state"
// table; the sections and their machinery are in BuiltInDeclarations.h.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/ShaderStages.h"

#include <cstdint>
#include <string>

struct GLSLCompilerData;
struct GLSLCompilerState;

namespace pxc {

struct ScannerToken;
struct SymbolTable;

// The whole sequence into Table; with Tokens (null: none), most built-ins
// only when the tokens name them. False only when a subgroup section meets
// a stage outside 0-5 (the caller treats it as an internal error).
//
// Answers, when given, receives every name the run asked the tokens about,
// in order, each as '+' (named) or '-', the name and a '\0'. The run is
// the same for any tokens that give the same answers, so a table declared
// for them holds the same symbols under the same ids: a compile from an
// intermediate's tokens numbers its built-ins as the compile that wrote it.
bool DeclareBuiltInSymbols(GLSLCompilerState *State, SymbolTable *Table, const ScannerToken *Tokens,
                           uint32_t Stage, const GLSLCompilerData *Data,
                           std::string *Answers = nullptr);

// Whether Tokens give every answer of Answers (Size bytes, the form above)
// again, so that the table declared with them serves these tokens. False
// when memory runs out (counted).
bool BuiltInAnswersHold(GLSLCompilerState *State, const char *Answers, uint32_t Size,
                        const ScannerToken *Tokens);

// Resets the built-ins a kept table recorded for the next compile.
// False when a record has no name (an internal error counted).
bool ASTBIResetBuiltInData(GLSLCompilerState *State, SymbolTable *Table);

} // namespace pxc
