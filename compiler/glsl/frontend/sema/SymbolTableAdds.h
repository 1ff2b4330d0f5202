//===- SymbolTableAdds.h - Typed records added to symbol tables -----------===//
//
// Adding typed records to a SymbolTable: each copies the caller's record
// with what it owns, adds the copy with its release function and counts an
// internal error on any failure. The caller keeps its own record.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

struct GLSLCompilerState;

namespace pxc {

struct SymbolNameKey;
struct SymbolTable;

bool ASTAddVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                          const FullySpecifiedType *Type, SymbolId *IdOut);
// Like ASTAddVariableSymbol for parameters and locals made by the compiler;
// counts an internal error for every broken invariant of the record.
bool AddCheckedVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                              const FullySpecifiedType *Type, SymbolId *IdOut);
// The same under a name no lookup reaches (see SymTabAddUnlisted): the
// caller makes sure it is unique in its scope. LastingName as for
// SymTabAddUnlisted.
bool AddCheckedUnlistedVariableSymbol(GLSLCompilerState *State, SymbolTable *Table,
                                      const char *Name, const FullySpecifiedType *Type,
                                      SymbolId *IdOut, bool LastingName = false);
// With Key (Name's, see SymTabAddKeyed), the entry points at Name.
bool AddFunctionSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                       const FunctionRecord *Function, SymbolId *IdOut,
                       const SymbolNameKey *Key = nullptr);
bool AddStructSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                     const StructDefinition *Definition, SymbolId *IdOut);

} // namespace pxc
