//===- SymbolTableAdds.cpp - Typed records added to symbol tables ---------===//
#include "glsl/frontend/sema/SymbolTableAdds.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

// Stores typed records in a symbol table as copies, so the caller keeps its own. Variables pass a
// kind check and go to the shared create helpers. Functions and structs are copied here: the
// record is assigned whole, its owned pointers are cleared, the arrays and names are copied one by
// one, and the finished copy is handed to the table with the function that releases it. Until that
// add succeeds the copy belongs to this code, so each failing path after the allocation has to
// release it. The id is optional for the caller.
bool ASTAddVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                          const FullySpecifiedType *Type, SymbolId *IdOut) {
  if (Type->kind != SK_Variable) {
    if (IdOut)
      *IdOut = 0;
    return ReportInternalErrorZero(State);
  }
  return CreateVariableSymbol(State, Table, Name, Type, false, IdOut) != 0;
}

// Tells checkMadeVariable which storage qualifiers a compiler-made variable must not have. The
// cases are raw values of the storage qualifier enumeration, so renumbering that enumeration means
// revisiting this list.
static bool IsForbiddenCheckedStorage(uint32_t Storage) {
  switch (Storage) {
  case 7:
  case 9:
  case 10:
  case 11:
  case 14:
  case 15:
  case 17:
  case 23:
    return true;
  default:
    return false;
  }
}

// Counts an internal error for every broken invariant of a compiler-made
// parameter or local.
static void checkMadeVariable(GLSLCompilerState *State, const FullySpecifiedType *Type) {
  const QualifiedType &Q = Type->type;
  // The range test relies on the qualifiers from GPQ_In to GPQ_InOut being contiguous; a parameter
  // qualifier left unset below GPQ_In counts as broken.
  if (Q.parameterQualifier < GPQ_In || Q.parameterQualifier > GPQ_InOut)
    ReportInternalErrorZero(State);
  if (IsForbiddenCheckedStorage(Q.storageQualifier))
    ReportInternalErrorZero(State);
  if (Q.auxiliaryQualifiers)
    ReportInternalErrorZero(State);
  // The conditional selects the broken case: a const that is assignable, or anything else that is
  // not.
  if (Q.storageQualifier == GSQ_Const ? Type->lvalueStatus == LVS_Assignable
                                      : Type->lvalueStatus != LVS_Assignable)
    ReportInternalErrorZero(State);
  if (Type->builtinId)
    ReportInternalErrorZero(State);
}

bool AddCheckedVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                              const FullySpecifiedType *Type, SymbolId *IdOut) {
  // The check only counts errors. A record that breaks a rule is still passed on to be added.
  checkMadeVariable(State, Type);
  return ASTAddVariableSymbol(State, Table, Name, Type, IdOut);
}

bool AddCheckedUnlistedVariableSymbol(GLSLCompilerState *State, SymbolTable *Table,
                                      const char *Name, const FullySpecifiedType *Type,
                                      SymbolId *IdOut, bool LastingName) {
  checkMadeVariable(State, Type);
  // The kind is tested here as well because this path does not go through ASTAddVariableSymbol.
  if (Type->kind != SK_Variable) {
    if (IdOut)
      *IdOut = 0;
    return ReportInternalErrorZero(State);
  }
  return CreateUnlistedVariableSymbol(State, Table, Name, Type, IdOut, LastingName) != 0;
}

// Copies Count elements into a new block. An empty or null source succeeds with a null array, so
// callers must judge by the result and not by the pointer. The copy is bytewise, which limits T to
// trivially copyable types.
template <typename T> static bool DuplicateArray(T **Array, const T *Source, uint32_t Count) {
  *Array = nullptr;
  if (Count == 0 || !Source)
    return true;
  *Array = static_cast<T *>(FrontEndMalloc(sizeof(T) * static_cast<size_t>(Count)));
  if (!*Array)
    return false;
  memcpy(*Array, Source, sizeof(T) * static_cast<size_t>(Count));
  return true;
}

bool AddFunctionSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                       const FunctionRecord *Function, SymbolId *IdOut, const SymbolNameKey *Key) {
  if (IdOut)
    *IdOut = 0;
  // The table is needed before anything else, since the record, its name and its parameter arrays
  // are allocated from it.
  if (!Table)
    return ReportInternalErrorZero(State);
  // Pooled with the table, as its name: the built-in declarations of a
  // stage add thousands of overloads.
  auto *Copy = static_cast<FunctionRecord *>(SymTabAllocRecord(Table, sizeof(FunctionRecord)));
  if (!Copy)
    return ReportOutOfMemoryZero(State);
  // Scalars first; every owned pointer is made anew below, so that a
  // failure part-way frees only what this copy owns.
  *Copy = *Function;
  Copy->name = nullptr;
  Copy->callees = nullptr;
  Copy->parameterIds = nullptr;
  Copy->parameterTypes = nullptr;
  Copy->implementations = nullptr;
  Copy->returnType.arraySizes = nullptr;
  Copy->returnType.arrayDimensionCount = 0;
  Copy->returnType.layoutEntries = nullptr;
  Copy->returnType.layoutEntryCount = 0;
  Copy->returnType.subroutineTypes = nullptr;
  Copy->returnType.subroutineTypeCount = 0;
  // Kept aside because the copy's own count restarts at 0 and grows with the parameter loop below.
  uint32_t ParameterCount = Function->parameterCount;
  Copy->parameterCount = 0;

  // A wrong kind is counted but does not stop the add; the copy is stored as a function all the
  // same.
  if (Function->kind != SK_Function)
    ReportInternalErrorZero(State);
  Copy->kind = SK_Function;

  bool Ok = true;
  if (Function->name) {
    Copy->name = ArenaCopyText(&Table->arena, Function->name, strlen(Function->name));
    Ok = Copy->name != nullptr;
  }
  // Each step is guarded by Ok, so the first failure skips the remaining copies and leaves their
  // pointers null for the release.
  Ok = Ok && CopyArrayDimensions(&Copy->returnType, &Function->returnType) &&
       CopySubroutineTypeList(&Copy->returnType, &Function->returnType);
  // Other return types keep the cleared, empty layout list.
  if (Ok && Function->returnType.storageQualifier == GSQ_Subroutine)
    Ok = CopyLayoutEntries(&Copy->returnType, &Function->returnType);
  Ok = Ok && DuplicateArray(&Copy->callees, Function->callees, Function->calleeCount) &&
       DuplicateArray(&Copy->implementations, Function->implementations,
                      Function->implementationCount);
  // The parameter arrays never change once copied: they are pooled too.
  if (Ok && ParameterCount && Function->parameterIds) {
    Copy->parameterIds = static_cast<SymbolId *>(
        ArenaAllocRecord(&Table->arena, sizeof(SymbolId) * size_t(ParameterCount), false));
    Ok = Copy->parameterIds != nullptr;
    if (Ok)
      memcpy(Copy->parameterIds, Function->parameterIds, sizeof(SymbolId) * ParameterCount);
  }
  if (Ok && ParameterCount && Function->parameterTypes) {
    Copy->parameterTypes = static_cast<QualifiedType *>(
        ArenaAllocRecord(&Table->arena, sizeof(QualifiedType) * size_t(ParameterCount), true));
    Ok = Copy->parameterTypes != nullptr;
    for (uint32_t I = 0; Ok && I < ParameterCount; ++I) {
      QualifiedType &Parameter = Copy->parameterTypes[I];
      // The assignment also brings over the caller's pointers. They are cleared before the
      // parameter is counted in, or a release could free arrays the caller owns. Layout entries
      // and subroutine types stay empty in the copy; only the dimensions are copied.
      Parameter = Function->parameterTypes[I];
      Parameter.layoutEntries = nullptr;
      Parameter.layoutEntryCount = 0;
      Parameter.subroutineTypes = nullptr;
      Parameter.subroutineTypeCount = 0;
      Parameter.arraySizes = nullptr;
      Parameter.arrayDimensionCount = 0;
      // Count the parameter in before copying, so a release frees the
      // dimensions of every parameter made so far.
      Copy->parameterCount = I + 1;
      Ok = CopyArrayDimensions(&Parameter, &Function->parameterTypes[I]);
    }
  }
  // Also needed when the loop did not run: a function with parameter ids but no types still
  // records its full count.
  Copy->parameterCount = ParameterCount;
  if (!Ok) {
    FreePooledFunctionRecord(Copy);
    return ReportOutOfMemoryZero(State);
  }
  SymbolId Id = 0;
  // Both adds get the release function, so a stored record is freed through the table. When the
  // add fails, ownership has not moved and the copy is released here.
  if (Key ? !SymTabAddKeyed(Table, *Key, Copy, sizeof(FunctionRecord), false, &Id,
                            FreePooledFunctionRecord)
          : !SymTabAdd(Table, Name, Copy, sizeof(FunctionRecord), false, &Id,
                       FreePooledFunctionRecord)) {
    FreePooledFunctionRecord(Copy);
    return ReportInternalErrorZero(State);
  }
  if (IdOut)
    *IdOut = Id;
  return true;
}

// Unlike a function's, this record and its member array are separate heap allocations, which is
// why it is paired with FreeStructRecord.
bool AddStructSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                     const StructDefinition *Definition, SymbolId *IdOut) {
  if (IdOut)
    *IdOut = 0;
  auto *Copy = static_cast<StructDefinition *>(FrontEndCalloc(1, sizeof(StructDefinition)));
  if (!Copy)
    return ReportOutOfMemoryZero(State);
  *Copy = *Definition;
  Copy->members = nullptr;
  Copy->memberCount = 0;
  Copy->blockQualifiers.arraySizes = nullptr;
  Copy->blockQualifiers.arrayDimensionCount = 0;
  Copy->blockQualifiers.subroutineTypes = nullptr;
  Copy->blockQualifiers.subroutineTypeCount = 0;
  bool Ok = CopyLayoutEntries(&Copy->blockQualifiers, &Definition->blockQualifiers);
  if (!Ok) {
    // The whole-record assignment put the caller's layout pointer here, so it is cleared before
    // the release below can see it.
    Copy->blockQualifiers.layoutEntries = nullptr;
    Copy->blockQualifiers.layoutEntryCount = 0;
  }
  uint32_t Count = Definition->memberCount;
  if (Ok && Count && Definition->members) {
    Copy->members = static_cast<StructMember *>(FrontEndCalloc(Count, sizeof(StructMember)));
    Ok = Copy->members != nullptr;
    for (uint32_t I = 0; Ok && I < Count; ++I) {
      const StructMember &Source = Definition->members[I];
      StructMember &Member = Copy->members[I];
      Member = Source;
      Member.name = nullptr;
      // Counted before its arrays and name are copied, so that a release reaches a half-made
      // member: a failure in the second of three members leaves a count of 2.
      Copy->memberCount = I + 1;
      if (!CopyQualifiedTypeArrays(&Member.type.type, &Source.type.type)) {
        Ok = false;
        break;
      }
      if (Source.name) {
        Member.name = strdup(Source.name);
        Ok = Member.name != nullptr;
      }
    }
  }
  // A definition that gives a count but no member array is stored with no members.
  if (Ok)
    Copy->memberCount = Copy->members ? Count : 0;
  if (!Ok) {
    FreeStructRecord(Copy);
    return ReportOutOfMemoryZero(State);
  }
  SymbolId Id = 0;
  if (!SymTabAdd(Table, Name, Copy, sizeof(StructDefinition), false, &Id, FreeStructRecord)) {
    FreeStructRecord(Copy);
    return ReportInternalErrorZero(State);
  }
  // The block's qualifiers refer to the struct by its own id, which exists only once the table has
  // accepted the record.
  Copy->blockQualifiers.structId = Id;
  if (IdOut)
    *IdOut = Id;
  return true;
}

} // namespace pxc
