/*
 * Adds variables, functions and structs to a symbol table from records that the caller keeps.
 * Variables are checked and handed to CreateVariableSymbol, while functions and structs are copied
 * here, with the pointers they own made anew, and then passed to SymTabAdd with a matching release
 * function. Until SymTabAdd succeeds the copy belongs to the adding function, which frees it and
 * reports an internal error on failure; afterwards the table owns it.
 */
#include "glsl/frontend/SymbolTableAdds.h"

#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/SymbolTable.h"
#include "glsl/frontend/TypeRecordCopies.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

bool ASTAddVariableSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                          const FullySpecifiedType *type, SymbolId *idOut) {
  if (type->kind != kSymbolVariable) {
    if (idOut)
      *idOut = 0;
    return ReportInternalErrorZero(state);
  }
  return CreateVariableSymbol(state, table, name, type, false, idOut) != 0;
}

static bool IsForbiddenCheckedStorage(uint32_t storage) {
  switch (storage) {
  case 7: case 9: case 10: case 11: case 14: case 15: case 17: case 23:
    return true;
  default:
    return false;
  }
}

// A failed check is reported but does not stop the work: the remaining checks still run and the
// variable is still passed on to be added.
bool AddCheckedVariableSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                              const FullySpecifiedType *type, SymbolId *idOut) {
  const QualifiedType &q = type->type;
  if (q.parameterQualifier < kParamIn || q.parameterQualifier > kParamInOut)
    ReportInternalErrorZero(state);
  if (IsForbiddenCheckedStorage(q.storageQualifier))
    ReportInternalErrorZero(state);
  if (q.auxiliaryQualifiers)
    ReportInternalErrorZero(state);
  // A const variable must not be assignable, and a variable of another storage must be.
  if (q.storageQualifier == kStorageConst ? type->lvalueStatus == kLValueAssignable
                                          : type->lvalueStatus != kLValueAssignable)
    ReportInternalErrorZero(state);
  if (type->builtinId)
    ReportInternalErrorZero(state);
  return ASTAddVariableSymbol(state, table, name, type, idOut);
}

// An empty or null source counts as success and leaves the array null, so false means only that
// memory ran out. The bytes are copied as they are, so elements that own memory need a deeper copy
// than this.
template <typename T> static bool DuplicateArray(T **array, const T *source, uint32_t count) {
  *array = nullptr;
  if (count == 0 || !source)
    return true;
  *array = static_cast<T *>(malloc(sizeof(T) * static_cast<size_t>(count)));
  if (!*array)
    return false;
  memcpy(*array, source, sizeof(T) * static_cast<size_t>(count));
  return true;
}

bool AddFunctionSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                       const FunctionRecord *function, SymbolId *idOut) {
  if (idOut)
    *idOut = 0;
  auto *copy = static_cast<FunctionRecord *>(calloc(1, sizeof(FunctionRecord)));
  if (!copy)
    return ReportInternalErrorZero(state);
  // Scalars first; every owned pointer is made anew below, so that a
  // failure part-way frees only what this copy owns.
  *copy = *function;
  copy->name = nullptr;
  copy->callees = nullptr;
  copy->parameterIds = nullptr;
  copy->parameterTypes = nullptr;
  copy->implementations = nullptr;
  copy->returnType.arraySizes = nullptr;
  copy->returnType.arrayDimensionCount = 0;
  copy->returnType.layoutEntries = nullptr;
  copy->returnType.layoutEntryCount = 0;
  copy->returnType.subroutineTypes = nullptr;
  copy->returnType.subroutineTypeCount = 0;
  // The count is kept aside and set to 0 in the copy, so that a release before the parameter types
  // exist has none to walk.
  uint32_t parameterCount = function->parameterCount;
  copy->parameterCount = 0;

  // A wrong kind is reported, yet the function is still added, with the kind corrected in the
  // copy.
  if (function->kind != kSymbolFunction)
    ReportInternalErrorZero(state);
  copy->kind = kSymbolFunction;

  bool ok = true;
  if (function->name) {
    copy->name = strdup(function->name);
    ok = copy->name != nullptr;
  }
  ok = ok && CopyArrayDimensions(&copy->returnType, &function->returnType) &&
       CopySubroutineTypeList(&copy->returnType, &function->returnType);
  // Layout entries of the return type are carried over only for subroutine storage; otherwise the
  // copy has none.
  if (ok && function->returnType.storageQualifier == kStorageSubroutine)
    ok = CopyLayoutEntries(&copy->returnType, &function->returnType);
  ok = ok && DuplicateArray(&copy->callees, function->callees, function->calleeCount) &&
       DuplicateArray(&copy->parameterIds, function->parameterIds, parameterCount) &&
       DuplicateArray(&copy->implementations, function->implementations,
                      function->implementationCount);
  if (ok && parameterCount && function->parameterTypes) {
    copy->parameterTypes = static_cast<QualifiedType *>(
        calloc(parameterCount, sizeof(QualifiedType)));
    ok = copy->parameterTypes != nullptr;
    for (uint32_t i = 0; ok && i < parameterCount; ++i) {
      QualifiedType &parameter = copy->parameterTypes[i];
      parameter = function->parameterTypes[i];
      // The struct assignment above copied the source's pointers. They are cleared so that the two
      // records never share memory; of these lists only the array dimensions are then copied.
      parameter.layoutEntries = nullptr;
      parameter.layoutEntryCount = 0;
      parameter.subroutineTypes = nullptr;
      parameter.subroutineTypeCount = 0;
      parameter.arraySizes = nullptr;
      parameter.arrayDimensionCount = 0;
      // Count the parameter in before copying, so a release frees the
      // dimensions of every parameter made so far.
      copy->parameterCount = i + 1;
      ok = CopyArrayDimensions(&parameter, &function->parameterTypes[i]);
    }
  }
  // Restores the full count, also when there are ids but no types. After a failure, the types not
  // yet reached are still zero from calloc.
  copy->parameterCount = parameterCount;
  if (!ok) {
    FreeFunctionRecord(copy);
    return ReportInternalErrorZero(state);
  }
  SymbolId id = 0;
  // Existing names are not allowed, so a name already in the current scope makes this fail, and
  // the copy is still ours to free.
  if (!SymTabAdd(table, name, copy, sizeof(FunctionRecord), false, &id, FreeFunctionRecord)) {
    FreeFunctionRecord(copy);
    return ReportInternalErrorZero(state);
  }
  if (idOut)
    *idOut = id;
  return true;
}

// Block qualifiers keep their layout entries in the copy, but not their array dimensions or
// subroutine types.
bool AddStructSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                     const StructDefinition *definition, SymbolId *idOut) {
  if (idOut)
    *idOut = 0;
  auto *copy = static_cast<StructDefinition *>(calloc(1, sizeof(StructDefinition)));
  if (!copy)
    return ReportInternalErrorZero(state);
  *copy = *definition;
  copy->members = nullptr;
  copy->memberCount = 0;
  copy->blockQualifiers.arraySizes = nullptr;
  copy->blockQualifiers.arrayDimensionCount = 0;
  copy->blockQualifiers.subroutineTypes = nullptr;
  copy->blockQualifiers.subroutineTypeCount = 0;
  bool ok = CopyLayoutEntries(&copy->blockQualifiers, &definition->blockQualifiers);
  // Drops the layout pointer on failure, so that releasing the copy cannot free entries of the
  // caller's definition.
  if (!ok) {
    copy->blockQualifiers.layoutEntries = nullptr;
    copy->blockQualifiers.layoutEntryCount = 0;
  }
  uint32_t count = definition->memberCount;
  if (ok && count && definition->members) {
    copy->members = static_cast<StructMember *>(calloc(count, sizeof(StructMember)));
    ok = copy->members != nullptr;
    for (uint32_t i = 0; ok && i < count; ++i) {
      const StructMember &source = definition->members[i];
      StructMember &member = copy->members[i];
      member = source;
      // Cleared before the member is counted in, so a release after a failure does not meet the
      // source's string.
      member.name = nullptr;
      copy->memberCount = i + 1;
      if (!CopyQualifiedTypeArrays(&member.type.type, &source.type.type)) {
        ok = false;
        break;
      }
      if (source.name) {
        member.name = strdup(source.name);
        ok = member.name != nullptr;
      }
    }
  }
  // A definition with a count but no member array ends up with 0 members.
  if (ok)
    copy->memberCount = copy->members ? count : 0;
  if (!ok) {
    FreeStructRecord(copy);
    return ReportInternalErrorZero(state);
  }
  SymbolId id = 0;
  if (!SymTabAdd(table, name, copy, sizeof(StructDefinition), false, &id, FreeStructRecord)) {
    FreeStructRecord(copy);
    return ReportInternalErrorZero(state);
  }
  // The id is known only after the insertion. The table holds this same pointer, so the stored
  // record gets the id too.
  copy->blockQualifiers.structId = id;
  if (idOut)
    *idOut = id;
  return true;
}

} // namespace pxc
