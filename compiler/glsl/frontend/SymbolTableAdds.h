// Adding typed records to a SymbolTable: each copies the caller's record
// with what it owns, adds the copy with its release function and counts an
// internal error on any failure. The caller keeps its own record.
#pragma once

#include "glsl/frontend/GLSLTypes.h"

struct GLSLCompilerState;

namespace pxc {

struct SymbolTable;

bool ASTAddVariableSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                          const FullySpecifiedType *type, SymbolId *idOut);
// Like ASTAddVariableSymbol for parameters and locals made by the compiler;
// counts an internal error for every broken invariant of the record.
bool AddCheckedVariableSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                              const FullySpecifiedType *type, SymbolId *idOut);
bool AddFunctionSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                       const FunctionRecord *function, SymbolId *idOut);
bool AddStructSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                     const StructDefinition *definition, SymbolId *idOut);

} // namespace pxc
