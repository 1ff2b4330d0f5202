/*
 * Builds, describes, measures and frees the type records that symbols carry. Callers fill in a
 * record, and the create functions put a heap copy into the symbol table along with the function
 * that frees it, so the caller's record can live on the stack. Constants take the same path under
 * a name made from value and precision, which lets equal constants share a symbol. The queries
 * read a record's kind from its first word, and the types they return borrow the table's arrays.
 * Failures are counted in the state's log.
 */
#include "glsl/frontend/GLSLTypes.h"

#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/SymbolTable.h"
#include "glsl/frontend/TypeRecordCopies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

const char *StorageQualifierText(uint32_t storage) {
  // An out-of-range value falls back to entry 0 instead of reading past the table.
  return apszGLSLStorageQualifierFullDescTable[storage < kStorageQualifierCount ? storage : 0];
}

// The starting point for a new record: callers then set just the fields they need, as
// AddConstantSymbol does. memberPrecision and arraySize get explicit markers because zero would
// not read as "not recorded" there.
void ASTInitFullySpecifiedType(FullySpecifiedType *record) {
  memset(record, 0, sizeof(*record));
  record->type.memberPrecision = kPrecisionNotRecorded;
  record->arraySize = -1;
}

// Copies the record, its arrays and its constant value, then hands the copy to the table. The
// caller keeps ownership of everything it passed in. Until SymTabAdd succeeds the copy belongs to
// this function, so each earlier exit has to free it. On failure idOut holds 0.
int CreateVariableSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                         const FullySpecifiedType *record, bool reuse, SymbolId *idOut) {
  if (idOut)
    *idOut = 0;
  auto *copy = static_cast<FullySpecifiedType *>(malloc(sizeof(FullySpecifiedType)));
  if (!copy)
    return ReportInternalErrorZero(state);
  *copy = *record;
  // The struct assignment brought over the caller's pointer. It is dropped at once so that no
  // failure path can mistake the caller's value for the copy's own.
  copy->constantValue = nullptr;
  copy->positionPattern = PositionPattern{3, 0, 0, 0, {0, 0, 0, 0}};
  memset(copy->reservedWords, 0, sizeof(copy->reservedWords));
  if (!CopyQualifiedTypeArrays(&copy->type, &record->type)) {
    free(copy);
    return ReportInternalErrorZero(state);
  }
  if (record->constantValue && record->constantSize) {
    copy->constantValue = malloc(record->constantSize);
    if (!copy->constantValue) {
      FreeTypeWithIds(copy);
      return ReportInternalErrorZero(state);
    }
    memcpy(copy->constantValue, record->constantValue, record->constantSize);
  }
  // With reuse, success alone doesn't tell whether the copy was taken. The entry count does: 12
  // growing to 13 means a new entry, while 12 staying 12 means the id of an existing one and a
  // copy that is already freed.
  uint32_t entriesBefore = table ? table->entryCount : 0;
  SymbolId id = 0;
  if (!SymTabAdd(table, name, copy, sizeof(FullySpecifiedType), reuse, &id,
                 FreeTypeWithIds)) {
    FreeTypeWithIds(copy);
    return ReportInternalErrorZero(state);
  }
  // A shared existing entry released the copy; only a new one is touched.
  if (table->entryCount != entriesBefore)
    copy->symbolId = id;
  if (idOut)
    *idOut = id;
  return 1;
}

// Stores a TypedRecord in the same manner as CreateVariableSymbol, but never shares an existing
// entry, so the id needs no write-back.
int AddTypedSymbol(GLSLCompilerState *state, SymbolTable *table, const char *name,
                   const TypedRecord *record, SymbolId *idOut) {
  if (idOut)
    *idOut = 0;
  auto *copy = static_cast<TypedRecord *>(malloc(sizeof(TypedRecord)));
  if (!copy)
    return ReportInternalErrorZero(state);
  *copy = *record;
  // Layout entries are not carried over; clearing pointer and count keeps the copy from pointing
  // at the caller's entries.
  copy->type.layoutEntries = nullptr;
  copy->type.layoutEntryCount = 0;
  if (!CopyArrayDimensions(&copy->type, &record->type)) {
    free(copy);
    return ReportInternalErrorZero(state);
  }
  if (!CopySubroutineTypeList(&copy->type, &record->type)) {
    // Only the dimensions belong to the copy at this point, so they are released by hand instead
    // of through FreeTypedRecord.
    FreeArrayDimensions(&copy->type);
    free(copy);
    return ReportInternalErrorZero(state);
  }
  SymbolId id = 0;
  if (!SymTabAdd(table, name, copy, sizeof(TypedRecord), false, &id, FreeTypedRecord)) {
    FreeTypedRecord(copy);
    return ReportInternalErrorZero(state);
  }
  if (idOut)
    *idOut = id;
  return 1;
}

// Works from the inside out: each member's arrays and name have to go before the array that holds
// their pointers. It takes a void pointer and accepts null.
void FreeStructRecord(void *record) {
  auto *definition = static_cast<StructDefinition *>(record);
  if (!definition)
    return;
  FreeLayoutEntries(&definition->blockQualifiers);
  if (definition->members) {
    for (uint32_t i = 0; i < definition->memberCount; ++i) {
      FreeQualifiedTypeArrays(&definition->members[i].type.type);
      free(definition->members[i].name);
    }
  }
  free(definition->members);
  free(definition);
}

// Constants -------------------------------------------------------------------

static const char *PrecisionSuffix(uint32_t precision) {
  // Null marks an unknown precision, as the empty string is already the valid answer for none.
  switch (precision) {
  case kPrecisionNone: return "";
  case kPrecisionLow: return "_low";
  case kPrecisionMedium: return "_med";
  case kPrecisionHigh: return "_high";
  default: return nullptr;
  }
}

void AppendPrecisionSuffix(GLSLCompilerState *state, StrBuf *text, uint32_t precision) {
  const char *suffix = PrecisionSuffix(precision);
  if (!suffix) {
    ReportInternalErrorZero(state);
    return;
  }
  StrBufPrintf(text, "%s", suffix);
}

// The name is the key under which constants are shared, so it must carry whatever tells them
// apart. The int 5 becomes "5_med" at medium precision and "5_high" at high, two separate symbols.
// Bools take no suffix.
static int AddConstantSymbol(GLSLCompilerState *state, SymbolTable *table, uint32_t type,
                             uint32_t precision, const void *value, uint32_t size,
                             const char *valueName, SymbolId *idOut) {
  char name[512];
  StrBuf text;
  StrBufInitFixed(&text, name, sizeof(name));
  StrBufPrintf(&text, "%s", valueName);
  if (type != kTypeBool)
    AppendPrecisionSuffix(state, &text, precision);
  // The suffix step has already counted an error for a bad precision; the record then falls back
  // to none so that no invalid value reaches the table.
  if (precision > kPrecisionHigh)
    precision = kPrecisionNone;

  FullySpecifiedType record;
  ASTInitFullySpecifiedType(&record);
  record.type.storageQualifier = kStorageConst;
  record.type.precision = precision;
  record.type.typeSpecifier = type;
  record.arrayKind = kArrayNone;
  record.lvalueStatus = kLValueNotAssignable;
  record.constantSize = size;
  // May point at a caller's local variable, because CreateVariableSymbol copies the bytes. The
  // cast only fits the field's type; nothing is written through it.
  record.constantValue = const_cast<void *>(value);
  return CreateVariableSymbol(state, table, name, &record, true, idOut);
}

int AddBoolConstantSymbol(GLSLCompilerState *state, SymbolTable *table, bool value,
                          SymbolId *idOut) {
  uint32_t word = value ? 1 : 0;
  return AddConstantSymbol(state, table, kTypeBool, kPrecisionNone, &word, 4,
                           value ? "true" : "false", idOut);
}

int AddIntConstantSymbol(GLSLCompilerState *state, SymbolTable *table, int32_t value,
                         uint32_t precision, SymbolId *idOut) {
  char valueName[32];
  snprintf(valueName, sizeof(valueName), "%d", value);
  // Unlike uint names this has no "u", so int 5 and uint 5 ("5u") stay separate symbols.
  return AddConstantSymbol(state, table, kTypeInt, precision, &value, 4, valueName, idOut);
}

int AddUintConstantSymbol(GLSLCompilerState *state, SymbolTable *table, uint32_t value,
                          uint32_t precision, SymbolId *idOut) {
  char valueName[32];
  // Printed unsigned: large values read as written ("4000000000u").
  snprintf(valueName, sizeof(valueName), "%uu", value);
  return AddConstantSymbol(state, table, kTypeUint, precision, &value, 4, valueName, idOut);
}

int AddFloatConstantSymbol(GLSLCompilerState *state, SymbolTable *table, uint32_t precision,
                           SymbolId *idOut, float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof(bits));
  char valueName[32];
  // Named by bit pattern, so no digits are lost to rounding: 1.0 becomes "3F800000", and 0.0 and
  // -0.0 get different names.
  snprintf(valueName, sizeof(valueName), "%.8X", bits);
  return AddConstantSymbol(state, table, kTypeFloat, precision, &value, 4, valueName, idOut);
}

int AddDoubleConstantSymbol(GLSLCompilerState *state, SymbolTable *table, uint32_t precision,
                            SymbolId *idOut, double value) {
  // The largest double prints 309 digits before the point; with sign, point, six decimals and "lf"
  // that makes 319 characters. The precision suffix still fits into the 512 bytes of
  // AddConstantSymbol.
  char valueName[400];
  snprintf(valueName, sizeof(valueName), "%flf", value);
  return AddConstantSymbol(state, table, kTypeDouble, precision, &value, 8, valueName, idOut);
}

// Type facts --------------------------------------------------------------------

static void ClearType(QualifiedType *type) {
  memset(type, 0, sizeof(*type));
  type->memberPrecision = kPrecisionNotRecorded;
}

// Decides whether a member reached through a base of this storage can be written; storage 7
// (uniform) and 11 (in), for example, make it read-only.
static bool IsReadOnlyBaseStorage(uint32_t storage) {
  switch (storage) {
  case 2: case 5: case 7: case 9: case 11: case 14: case 15: case 17:
    return true;
  default:
    return false;
  }
}

static const char *ParameterWord(uint32_t qualifier) {
  switch (qualifier) {
  case kParamIn: return "in";
  case kParamOut: return "out";
  case kParamInOut: return "inout";
  default: return "invalid";
  }
}

// Writes one "arrays of " per dimension, then the parameter word, the storage text and the type. A
// two-dimensional array thus starts with "arrays of arrays of ".
void AppendTypeText(StrBuf *text, const QualifiedType *type) {
  for (uint32_t i = 0; i < type->arrayDimensionCount; ++i)
    StrBufPrintf(text, "arrays of ");
  if (type->parameterQualifier)
    StrBufPrintf(text, "%s ", ParameterWord(type->parameterQualifier));
  const char *description = TypeInfo(type->typeSpecifier).description;
  if (type->storageQualifier == kStorageNone)
    StrBufPrintf(text, "%s", description);
  else
    StrBufPrintf(text, "%s %s", StorageQualifierText(type->storageQualifier), description);
}

// Finds the type of any symbol that has one. Every out pointer may be null, and the ones given are
// written even after an error, then with the cleared defaults. typeOut is a shallow copy whose
// arrays still belong to the table's records, so callers must not free them or keep them longer
// than the symbol.
void GetSymbolType(GLSLCompilerState *state, SymbolTable *table, SymbolId id, uint32_t stage,
                   QualifiedType *typeOut, uint32_t *lvalueOut, uint32_t *vectorSizeOut,
                   uint32_t *arrayKindOut, StrBuf *typeText) {
  QualifiedType type;
  ClearType(&type);
  uint32_t lvalue = kLValueNotAssignable;
  uint32_t arrayKind = kArrayNone;
  bool hasVectorSize = true;

  const void *record = SymTabGetData(table, id);
  // Record kinds are told apart by their first word, so each record type has to start with its
  // kind. UINT32_MAX stands in when there is no record.
  uint32_t kind = record ? *static_cast<const uint32_t *>(record) : UINT32_MAX;
  if (!record) {
    ReportInternalErrorZero(state);
  } else if (kind == kSymbolVariable) {
    auto *variable = static_cast<const FullySpecifiedType *>(record);
    type = variable->type;
    arrayKind = variable->arrayKind;
    lvalue = variable->lvalueStatus;
  } else if (kind == kSymbolCallResult || kind == kSymbolSubroutineCallResult) {
    auto *typed = static_cast<const TypedRecord *>(record);
    type = typed->type;
    arrayKind = typed->arrayKind;
  } else if (kind == kSymbolComponentSelection) {
    type.storageQualifier = kStorageConst;
    hasVectorSize = false;
  } else if (kind == kSymbolMemberSelection) {
    auto *selection = static_cast<const MemberSelectionRecord *>(record);
    QualifiedType base;
    uint32_t baseLvalue = 0, baseVector = 0, baseArrayKind = 0;
    // The base may itself be a member selection, so a chain such as a.b.c is resolved from the
    // variable outwards, one call for each step.
    GetSymbolType(state, table, selection->baseId, stage, &base, &baseLvalue, &baseVector,
                  &baseArrayKind, nullptr);
    auto *definition = static_cast<const StructDefinition *>(
        base.structId ? SymTabGetData(table, base.structId) : nullptr);
    // The kind is tested before the index because the id could name another sort of record, whose
    // memory must not be read as a member list.
    if (!definition || definition->kind != kSymbolStructDefinition ||
        selection->memberIndex >= definition->memberCount || !definition->members) {
      ReportInternalErrorZero(state);
    } else {
      const FullySpecifiedType &member = definition->members[selection->memberIndex].type;
      // Starts from the base so that storage and parameter qualifiers carry over, then takes
      // shape, precision and layout from the member. With a uniform a, a.b.c keeps storage 7 at
      // every step and ends up not assignable.
      type = base;
      type.precision = member.type.precision;
      if (type.precision > kPrecisionHigh)
        ReportInternalErrorZero(state);
      type.typeSpecifier = member.type.typeSpecifier;
      type.structId = member.type.structId;
      type.arrayDimensionCount = member.type.arrayDimensionCount;
      type.arraySizes = member.type.arraySizes;
      type.layoutEntryCount = member.type.layoutEntryCount;
      type.layoutEntries = member.type.layoutEntries;
      type.blockFlags = member.type.blockFlags;
      arrayKind = member.arrayKind;
      lvalue = IsReadOnlyBaseStorage(base.storageQualifier) ? kLValueNotAssignable
                                                            : kLValueAssignable;
    }
  } else {
    ReportInternalErrorZero(state);
    // A struct's own symbol is counted as an error here, yet its id is still passed out in
    // structId, with a vector size of 0.
    if (kind == kSymbolStructDefinition) {
      type.structId = id;
      hasVectorSize = false;
    }
  }
  if (type.typeSpecifier == kTypeStruct && type.structId == 0)
    ReportInternalErrorZero(state);

  if (typeOut)
    *typeOut = type;
  if (lvalueOut)
    *lvalueOut = lvalue;
  if (arrayKindOut)
    *arrayKindOut = arrayKind;
  if (vectorSizeOut)
    *vectorSizeOut = hasVectorSize ? TypeInfo(type.typeSpecifier).columns : 0;
  if (typeText)
    AppendTypeText(typeText, &type);
}

// Gives the keyword for a storage value. Storages without a case here, const among them unless it
// shares a listed number, count an internal error and give an empty word.
const char *GetStorageWord(GLSLCompilerState *state, uint32_t storage) {
  switch (storage) {
  case 0: return "";
  case 4: return "__pixel_localEXT";
  case 5: return "__pixel_localinEXT";
  case 6: return "__pixel_localoutEXT";
  case 7: return "uniform";
  case 8: return "buffer";
  case 10: case 16: return "out";
  case 11: case 14: case 15: case 17: return "in";
  case 18: case 19: return "patch";
  default:
    ReportInternalErrorZero(state);
    return "";
  }
}

// Copies the name up to the first '@', so "foo@1" gives "foo". The result is always terminated and
// is cut to outSize - 1 characters if need be; a null name gives an empty string.
void StripNameDecoration(const char *name, char *out, size_t outSize) {
  if (!out || outSize == 0)
    return;
  size_t length = name ? strcspn(name, "@") : 0;
  if (length >= outSize)
    length = outSize - 1;
  if (length)
    memcpy(out, name, length);
  out[length] = '\0';
}

// Gives the size of one element or, with withArray, of the whole array. A struct's size comes from
// its definition, other sizes from the type table. An invalid type or a missing definition counts
// an internal error.
uint32_t GetTypeSizeInBytes(GLSLCompilerState *state, SymbolTable *table,
                            const QualifiedType *type, bool withArray) {
  uint32_t size;
  if (type->typeSpecifier == kTypeStruct) {
    auto *definition = static_cast<const StructDefinition *>(
        type->structId ? SymTabGetData(table, type->structId) : nullptr);
    if (!definition || definition->kind != kSymbolStructDefinition)
      return ReportInternalErrorZero(state);
    size = definition->sizeInBytes;
  } else if (type->typeSpecifier == kTypeInvalid || type->typeSpecifier >= kTypeSpecifierCount) {
    return ReportInternalErrorZero(state);
  } else {
    size = TypeInfo(type->typeSpecifier).sizeInBytes;
  }
  // An unsized outermost dimension leaves the element size unchanged, and unsized inner ones are
  // skipped. A 16-byte element with sizes {3, 2} gives 16 * 3 * 2 = 96.
  if (withArray && type->arrayDimensionCount && type->arraySizes && type->arraySizes[0] > 0)
    for (uint32_t i = 0; i < type->arrayDimensionCount; ++i)
      if (type->arraySizes[i] > 0)
        size *= static_cast<uint32_t>(type->arraySizes[i]);
  return size;
}

} // namespace pxc
