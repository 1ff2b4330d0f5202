//===- BuiltInSymbols.h - The built-ins as the driver declares them -------===//
//
// What the compile driver calls to fill and to reuse the "Built-in state"
// table; the sections and their machinery are in BuiltInDeclarations.h.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/ShaderStages.h"

#include <cstdint>

struct GLSLCompilerData;
struct GLSLCompilerState;

namespace pxc {

struct ScannerToken;
struct SymbolTable;

// The whole sequence into Table. False only when a subgroup section meets a
// stage outside 0-5 (the caller treats it as an internal error).
bool DeclareBuiltInSymbols(GLSLCompilerState *State, SymbolTable *Table, const ScannerToken *Tokens,
                           uint32_t Stage, const GLSLCompilerData *Data);

// Resets the built-ins a kept table recorded for the next compile.
// False when a record has no name (an internal error counted).
bool ASTBIResetBuiltInData(GLSLCompilerState *State, SymbolTable *Table);

} // namespace pxc
