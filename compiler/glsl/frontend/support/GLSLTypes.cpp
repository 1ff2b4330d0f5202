//===- GLSLTypes.cpp - Types, qualifiers and symbol records ---------------===//
#include "glsl/frontend/support/GLSLTypes.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

// Turns declared things and literal values into symbol table records, and answers questions about
// a symbol's type, size and printed text. Variables and typed results are copied into records
// pooled in the table's arena, and a successful add hands the copy to the table together with the
// function that releases it. Constants are variable symbols named after their value, so equal ones
// can share an entry. GetSymbolType reads a record by its leading kind word and, for a member
// selection, works through the base symbol and its struct definition. Failures are reported on the
// compiler state.
const char *StorageQualifierText(uint32_t Storage) {
  // An out-of-range value falls back to row 0, "invalid", so the result can be printed without a
  // check.
  return apszGLSLStorageQualifierFullDescTable[Storage < GSQ_QualifierCount ? Storage : 0];
}

// Zero is not a usable value for each field: storageQualifier 0 is GSQ_Invalid and arrayKind 0 is
// outside its enum, so callers set these afterwards, as AddConstantSymbol does.
void ASTInitFullySpecifiedType(FullySpecifiedType *Record) {
  memset(Record, 0, sizeof(*Record));
  // Zero would read as GP_None, a real answer, so "not recorded" has a value of its own.
  Record->type.memberPrecision = GP_NotRecorded;
  Record->arraySize = -1;
}

// Common path of the listed and unlisted variable symbols. The caller keeps Record and what it
// points to; the table gets a copy with its own arrays and constant bytes. Returns 1, or 0 after
// reporting, with *IdOut left at 0.
static int createVariable(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                          const FullySpecifiedType *Record, bool Reuse, bool Unlisted,
                          bool LastingName, SymbolId *IdOut) {
  if (IdOut)
    *IdOut = 0;
  if (!Table)
    return ReportInternalErrorZero(State);
  // Pooled with the table: a compile makes one for every expression. Not
  // cleared: the copy below writes it whole.
  auto *Copy = static_cast<FullySpecifiedType *>(
      ArenaAllocRecord(&Table->arena, sizeof(FullySpecifiedType), false));
  if (!Copy)
    return ReportOutOfMemoryZero(State);
  *Copy = *Record;
  // The struct copy left this pointing at the caller's bytes. Nulling it keeps the copy from
  // holding memory it does not own, also when constantSize is 0.
  Copy->constantValue = nullptr;
  // Kind 3 is PK_Unassigned: a new symbol starts without position facts, whatever the source
  // record had gathered.
  Copy->positionPattern = PositionPattern{3, 0, 0, 0, {0, 0, 0, 0}};
  memset(&Copy->codegen, 0, sizeof(Copy->codegen));
  // Replaces the array pointers taken over by the struct copy with arrays of the copy's own, since
  // both records would otherwise own the same memory.
  if (!CopyQualifiedTypeArrays(&Copy->type, &Record->type))
    return ReportOutOfMemoryZero(State);
  if (Record->constantValue && Record->constantSize) {
    Copy->constantValue = FrontEndMalloc(Record->constantSize);
    if (!Copy->constantValue) {
      // The copy owns its type arrays by now, so it goes through the full release function.
      FreePooledTypeWithIds(Copy);
      return ReportOutOfMemoryZero(State);
    }
    memcpy(Copy->constantValue, Record->constantValue, Record->constantSize);
  }
  // A reused entry and a new one both count as success, so only the entry count tells them apart.
  // Adding the constant "5_high" twice leaves the count unchanged the second time, and Copy is
  // then already released.
  uint32_t EntriesBefore = Table->entryCount;
  SymbolId Id = 0;
  if (Unlisted ? !SymTabAddUnlisted(Table, Name, Copy, sizeof(FullySpecifiedType), &Id,
                                    FreePooledTypeWithIds, LastingName)
               : !SymTabAdd(Table, Name, Copy, sizeof(FullySpecifiedType), Reuse, &Id,
                            FreePooledTypeWithIds)) {
    // A failed add leaves the copy with this function, which must release it.
    FreePooledTypeWithIds(Copy);
    return ReportInternalErrorZero(State);
  }
  // A shared existing entry released the copy; only a new one is touched.
  if (Table->entryCount != EntriesBefore)
    Copy->symbolId = Id;
  if (IdOut)
    *IdOut = Id;
  return 1;
}

// Reuse lets an existing entry of the same name serve instead of a new one; the constants rely on
// it.
int CreateVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                         const FullySpecifiedType *Record, bool Reuse, SymbolId *IdOut) {
  return createVariable(State, Table, Name, Record, Reuse, false, false, IdOut);
}

int CreateUnlistedVariableSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                                 const FullySpecifiedType *Record, SymbolId *IdOut,
                                 bool LastingName) {
  return createVariable(State, Table, Name, Record, false, true, LastingName, IdOut);
}

// Counterpart of createVariable for TypedRecord. It has no constant bytes to copy and does not ask
// for reuse, so two results do not merge into one symbol.
static int addTyped(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                    const TypedRecord *Record, bool Unlisted, SymbolId *IdOut) {
  if (IdOut)
    *IdOut = 0;
  if (!Table)
    return ReportInternalErrorZero(State);
  // Pooled with the table: every call and conversion makes one. Not
  // cleared: the copy below writes it whole.
  auto *Copy =
      static_cast<TypedRecord *>(ArenaAllocRecord(&Table->arena, sizeof(TypedRecord), false));
  if (!Copy)
    return ReportOutOfMemoryZero(State);
  *Copy = *Record;
  // Layout entries are not carried over to a result. Clearing pointer and count together keeps the
  // copy from sharing the array that the source record owns.
  Copy->type.layoutEntries = nullptr;
  Copy->type.layoutEntryCount = 0;
  if (!CopyArrayDimensions(&Copy->type, &Record->type))
    return ReportOutOfMemoryZero(State);
  if (!CopySubroutineTypeList(&Copy->type, &Record->type)) {
    // The dimensions were copied just before and the record is not in the table yet, so they are
    // freed by hand here.
    FreeArrayDimensions(&Copy->type);
    return ReportOutOfMemoryZero(State);
  }
  SymbolId Id = 0;
  if (Unlisted
          ? !SymTabAddUnlisted(Table, Name, Copy, sizeof(TypedRecord), &Id, FreePooledTypedRecord)
          : !SymTabAdd(Table, Name, Copy, sizeof(TypedRecord), false, &Id, FreePooledTypedRecord)) {
    FreePooledTypedRecord(Copy);
    return ReportInternalErrorZero(State);
  }
  if (IdOut)
    *IdOut = Id;
  return 1;
}

int AddTypedSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                   const TypedRecord *Record, SymbolId *IdOut) {
  return addTyped(State, Table, Name, Record, false, IdOut);
}

int AddUnlistedTypedSymbol(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                           const TypedRecord *Record, SymbolId *IdOut) {
  return addTyped(State, Table, Name, Record, true, IdOut);
}

// Releases from the inside out: what each member owns must go before the member array that holds
// the pointers. The definition itself is freed to the heap, unlike the arena-pooled records above.
// Null is accepted.
void FreeStructRecord(void *Record) {
  auto *Definition = static_cast<StructDefinition *>(Record);
  if (!Definition)
    return;
  FreeLayoutEntries(&Definition->blockQualifiers);
  if (Definition->members) {
    for (uint32_t I = 0; I < Definition->memberCount; ++I) {
      FreeQualifiedTypeArrays(&Definition->members[I].type.type);
      free(Definition->members[I].name);
    }
  }
  free(Definition->members);
  free(Definition);
}

// Constants -------------------------------------------------------------------

static const char *PrecisionSuffix(uint32_t Precision) {
  switch (Precision) {
  case GP_None:
    return "";
  case GP_Low:
    return "_low";
  case GP_Medium:
    return "_med";
  case GP_High:
    return "_high";
  // Null tells a bad precision apart from GP_None, whose suffix is a valid empty string.
  // GP_NotRecorded ends here too.
  default:
    return nullptr;
  }
}

// A bad precision is reported and leaves the text as it was.
void AppendPrecisionSuffix(GLSLCompilerState *State, StrBuf *Text, uint32_t Precision) {
  const char *Suffix = PrecisionSuffix(Precision);
  if (!Suffix) {
    ReportInternalErrorZero(State);
    return;
  }
  StrBufAppend(Text, Suffix);
}

// Builds the name from the value and the precision suffix, so 5 in high and in low precision
// become "5_high" and "5_low", two symbols. The symbol is then created with Reuse set, so that a
// repeated constant finds the earlier entry.
static int AddConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, uint32_t Type,
                             uint32_t Precision, const void *Value, uint32_t Size,
                             const char *ValueName, SymbolId *IdOut) {
  // The longest ValueName comes from the 400-byte buffer of the double case, and a suffix adds at
  // most five characters.
  char Name[512];
  StrBuf Text;
  StrBufInitFixed(&Text, Name, sizeof(Name));
  StrBufAppend(&Text, ValueName);
  // Booleans carry no precision, so their names stay plain "true" and "false".
  if (Type != GTS_Bool)
    AppendPrecisionSuffix(State, &Text, Precision);
  // Runs after the suffix step, which has already reported the bad value; the record is stored
  // without a precision.
  if (Precision > GP_High)
    Precision = GP_None;

  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type.storageQualifier = GSQ_Const;
  Record.type.precision = Precision;
  Record.type.typeSpecifier = Type;
  Record.arrayKind = AK_None;
  Record.lvalueStatus = LVS_NotAssignable;
  Record.constantSize = Size;
  // The cast only satisfies the field's type. createVariable copies Size bytes out, so Value may
  // point at a caller's local variable.
  Record.constantValue = const_cast<void *>(Value);
  return CreateVariableSymbol(State, Table, Name, &Record, true, IdOut);
}

char *WriteDigits(char *End, uint64_t Value, unsigned Base) {
  *End = '\0';
  // Testing after the first digit makes 0 come out as "0" rather than as an empty string. The
  // caller must leave room before End: a 64-bit value takes up to 20 decimal digits.
  do
    *--End = "0123456789ABCDEF"[Value % Base];
  while (Value /= Base);
  return End;
}

int AddBoolConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, bool Value,
                          SymbolId *IdOut) {
  // A bool is stored as a four-byte word of 0 or 1, matching the size passed below.
  uint32_t Word = Value ? 1 : 0;
  return AddConstantSymbol(State, Table, GTS_Bool, GP_None, &Word, 4, Value ? "true" : "false",
                           IdOut);
}

int AddIntConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, int32_t Value,
                         uint32_t Precision, SymbolId *IdOut) {
  char ValueName[32];
  // Negating as unsigned avoids signed overflow for the smallest int: 0u - 0x80000000 is
  // 2147483648, which gives the name "-2147483648".
  uint32_t Magnitude = Value < 0 ? 0u - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
  char *Digits = WriteDigits(ValueName + sizeof(ValueName) - 1, Magnitude, 10);
  // The digits were written backwards from the buffer's end, so there is room in front for the
  // sign.
  if (Value < 0)
    *--Digits = '-';
  return AddConstantSymbol(State, Table, GTS_Int, Precision, &Value, 4, Digits, IdOut);
}

int AddUintConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, uint32_t Value,
                          uint32_t Precision, SymbolId *IdOut) {
  char ValueName[32];
  // Printed unsigned: large values read as written ("4000000000u").
  char *Digits = WriteDigits(ValueName + sizeof(ValueName) - 2, Value, 10);
  // WriteDigits put its NUL at this position; 'u' replaces it and the NUL moves one byte on. 7 in
  // high precision becomes "7u_high".
  ValueName[sizeof(ValueName) - 2] = 'u';
  ValueName[sizeof(ValueName) - 1] = '\0';
  return AddConstantSymbol(State, Table, GTS_Uint, Precision, &Value, 4, Digits, IdOut);
}

int AddFloatConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, uint32_t Precision,
                           SymbolId *IdOut, float Value) {
  uint32_t Bits;
  // Naming by bits keeps apart values that compare equal: 0.0 is "00000000" and -0.0 is
  // "80000000".
  memcpy(&Bits, &Value, sizeof(Bits));
  // The bits as eight hexadecimal digits ("3F800000").
  char ValueName[32];
  // The extra bit above the 32 forces nine digits, which keeps leading zeros, and the + 1 skips
  // its "1". For 0.0 the digits are "100000000" and the name starts at "00000000".
  char *Digits = WriteDigits(ValueName + 9, Bits | 0x100000000ull, 16) + 1;
  return AddConstantSymbol(State, Table, GTS_Float, Precision, &Value, 4, Digits, IdOut);
}

int AddDoubleConstantSymbol(GLSLCompilerState *State, SymbolTable *Table, uint32_t Precision,
                            SymbolId *IdOut, double Value) {
  // The name is the constant's identity: six decimals ("1.500000lf") only
  // when they give the value back exactly, else enough digits to tell
  // every double apart, so that 1e-12 and 0.0 never share a symbol.
  char ValueName[400];
  // The largest double takes 309 digits before the point, so sign, fraction and the "lf" added
  // later still fit in 400 bytes.
  snprintf(ValueName, sizeof(ValueName), "%f", Value);
  double Back = strtod(ValueName, nullptr);
  // Compares bits, not values, so a NaN can match itself. 0.0009765625 prints as "0.000977", which
  // reads back differently, so it is printed again with up to 17 significant digits as
  // "0.0009765625".
  if (memcmp(&Back, &Value, sizeof(Value)) != 0)
    snprintf(ValueName, sizeof(ValueName), "%.17g", Value);
  size_t Length = strlen(ValueName);
  // Added after the read-back test, so either format ends in "lf" before the precision suffix
  // follows.
  snprintf(ValueName + Length, sizeof(ValueName) - Length, "lf");
  return AddConstantSymbol(State, Table, GTS_Double, Precision, &Value, 8, ValueName, IdOut);
}

// Type facts --------------------------------------------------------------------

static void ClearType(QualifiedType *Type) {
  memset(Type, 0, sizeof(*Type));
  Type->memberPrecision = GP_NotRecorded;
}

static bool IsReadOnlyBaseStorage(uint32_t Storage) {
  // The numbers are GLSLStorageQualifier values: const, pixel-local in, uniform, and the vertex,
  // fragment, geometry and tessellation inputs. GSQ_Buffer takes the default, so members of a
  // buffer count as assignable.
  switch (Storage) {
  case 2:
  case 5:
  case 7:
  case 9:
  case 11:
  case 14:
  case 15:
  case 17:
    return true;
  default:
    return false;
  }
}

static const char *ParameterWord(uint32_t Qualifier) {
  switch (Qualifier) {
  case GPQ_In:
    return "in";
  case GPQ_Out:
    return "out";
  case GPQ_InOut:
    return "inout";
  // GPQ_None would land here as well, which is why AppendTypeText tests for it first.
  default:
    return "invalid";
  }
}

void AppendTypeText(StrBuf *Text, const QualifiedType *Type) {
  for (uint32_t I = 0; I < Type->arrayDimensionCount; ++I)
    StrBufAppend(Text, "arrays of ");
  if (Type->parameterQualifier) {
    StrBufAppend(Text, ParameterWord(Type->parameterQualifier));
    StrBufAppend(Text, " ");
  }
  const char *Description = TypeInfo(Type->typeSpecifier).description;
  // GSQ_None has an empty description, and appending it would leave a stray space.
  if (Type->storageQualifier != GSQ_None) {
    StrBufAppend(Text, StorageQualifierText(Type->storageQualifier));
    StrBufAppend(Text, " ");
  }
  StrBufAppend(Text, Description);
}

// Each output pointer may be null. After an error the outputs are still written; for a missing
// record they hold a cleared type, LVS_NotAssignable and AK_None.
void GetSymbolType(GLSLCompilerState *State, SymbolTable *Table, SymbolId Id, uint32_t Stage,
                   QualifiedType *TypeOut, uint32_t *LvalueOut, uint32_t *VectorSizeOut,
                   uint32_t *ArrayKindOut, StrBuf *TypeText) {
  QualifiedType Type;
  ClearType(&Type);
  uint32_t Lvalue = LVS_NotAssignable;
  uint32_t ArrayKind = AK_None;
  bool HasVectorSize = true;

  const void *Record = SymTabGetData(Table, Id);
  // Symbol records begin with their kind word, so it can be read before the record's real type is
  // known. UINT32_MAX matches no kind.
  uint32_t Kind = Record ? *static_cast<const uint32_t *>(Record) : UINT32_MAX;
  if (!Record) {
    ReportInternalErrorZero(State);
  } else if (Kind == SK_Variable) {
    auto *Variable = static_cast<const FullySpecifiedType *>(Record);
    Type = Variable->type;
    ArrayKind = Variable->arrayKind;
    Lvalue = Variable->lvalueStatus;
  } else if (Kind == SK_CallResult || Kind == SK_SubroutineCallResult) {
    // Lvalue keeps its initial LVS_NotAssignable, as a call result cannot be assigned to.
    auto *Typed = static_cast<const TypedRecord *>(Record);
    Type = Typed->type;
    ArrayKind = Typed->arrayKind;
  } else if (Kind == SK_ComponentSelection) {
    // A swizzle record holds only its components, so the type specifier stays GTS_Invalid and the
    // vector size is given as 0.
    Type.storageQualifier = GSQ_Const;
    HasVectorSize = false;
  } else if (Kind == SK_MemberSelection) {
    auto *Selection = static_cast<const MemberSelectionRecord *>(Record);
    QualifiedType Base;
    uint32_t BaseLvalue = 0, BaseVector = 0, BaseArrayKind = 0;
    // Recurses when the base is itself a selection: for a.b.c it first resolves a.b, which
    // resolves a. The storage of the outermost variable is thus passed down to the innermost
    // member.
    GetSymbolType(State, Table, Selection->baseId, Stage, &Base, &BaseLvalue, &BaseVector,
                  &BaseArrayKind, nullptr);
    auto *Definition = static_cast<const StructDefinition *>(
        Base.structId ? SymTabGetData(Table, Base.structId) : nullptr);
    // The kind word is checked because structId is only a symbol id, and the index is checked
    // before it reaches the member array.
    if (!Definition || Definition->kind != SK_StructDefinition ||
        Selection->memberIndex >= Definition->memberCount || !Definition->members) {
      ReportInternalErrorZero(State);
    } else {
      const FullySpecifiedType &Member = Definition->members[Selection->memberIndex].type;
      // Starts from the base so that storage, parameter and memory qualifiers are inherited, then
      // takes precision, type, dimensions and layout from the member. A vec4 in a uniform struct
      // comes out as a uniform vec4.
      Type = Base;
      Type.precision = Member.type.precision;
      // The odd value is reported but still handed on.
      if (Type.precision > GP_High)
        ReportInternalErrorZero(State);
      Type.typeSpecifier = Member.type.typeSpecifier;
      Type.structId = Member.type.structId;
      Type.arrayDimensionCount = Member.type.arrayDimensionCount;
      Type.arraySizes = Member.type.arraySizes;
      Type.layoutEntryCount = Member.type.layoutEntryCount;
      Type.layoutEntries = Member.type.layoutEntries;
      Type.blockFlags = Member.type.blockFlags;
      ArrayKind = Member.arrayKind;
      // Judged by the inherited storage; BaseLvalue is not consulted.
      Lvalue = IsReadOnlyBaseStorage(Base.storageQualifier) ? LVS_NotAssignable : LVS_Assignable;
    }
  } else {
    ReportInternalErrorZero(State);
    // Asking for the type of a struct definition is an error, yet its id is still returned in
    // structId.
    if (Kind == SK_StructDefinition) {
      Type.structId = Id;
      HasVectorSize = false;
    }
  }
  // Checked for each kind of record, since a struct type is of no use without the id of its
  // definition.
  if (Type.typeSpecifier == GTS_Struct && Type.structId == 0)
    ReportInternalErrorZero(State);

  if (TypeOut)
    *TypeOut = Type;
  if (LvalueOut)
    *LvalueOut = Lvalue;
  if (ArrayKindOut)
    *ArrayKindOut = ArrayKind;
  if (VectorSizeOut)
    *VectorSizeOut = HasVectorSize ? TypeInfo(Type.typeSpecifier).columns : 0;
  if (TypeText)
    AppendTypeText(TypeText, &Type);
}

// Gives a qualifier word, where StorageQualifierText gives a description: GSQ_VertexOut is "out"
// here and "vertex out/varying" there.
const char *GetStorageWord(GLSLCompilerState *State, uint32_t Storage) {
  switch (Storage) {
  case 0:
    return "";
  case 4:
    return "__pixel_localEXT";
  case 5:
    return "__pixel_localinEXT";
  case 6:
    return "__pixel_localoutEXT";
  case 7:
    return "uniform";
  case 8:
    return "buffer";
  case 10:
  case 16:
    return "out";
  case 11:
  case 14:
  case 15:
  case 17:
    return "in";
  case 18:
  case 19:
    return "patch";
  // Values not listed, GSQ_None among them, are reported and give an empty string, so callers can
  // append the result without a null test.
  default:
    ReportInternalErrorZero(State);
    return "";
  }
}

void StripNameDecoration(const char *Name, char *Out, size_t OutSize) {
  // Without a byte for the NUL nothing can be written.
  if (!Out || OutSize == 0)
    return;
  size_t Length = Name ? strcspn(Name, "@") : 0;
  // Truncates to leave room for the NUL: "color@2" with OutSize 4 gives "col".
  if (Length >= OutSize)
    Length = OutSize - 1;
  // Also keeps a null Name, whose length was set to 0, away from memcpy.
  if (Length)
    memcpy(Out, Name, Length);
  Out[Length] = '\0';
}

// Returns 0 after reporting when the type is invalid or a struct's definition cannot be found.
uint32_t GetTypeSizeInBytes(GLSLCompilerState *State, SymbolTable *Table, const QualifiedType *Type,
                            bool WithArray) {
  uint32_t Size;
  if (Type->typeSpecifier == GTS_Struct) {
    auto *Definition = static_cast<const StructDefinition *>(
        Type->structId ? SymTabGetData(Table, Type->structId) : nullptr);
    if (!Definition || Definition->kind != SK_StructDefinition)
      return ReportInternalErrorZero(State);
    Size = Definition->sizeInBytes;
  } else if (Type->typeSpecifier == GTS_Invalid || Type->typeSpecifier >= GTS_SpecifierCount) {
    return ReportInternalErrorZero(State);
  } else {
    Size = TypeInfo(Type->typeSpecifier).sizeInBytes;
  }
  // Unsized dimensions are skipped. With a 16-byte element, sizes {3, 2} give 96 and {3, -1} give
  // 48, while {-1, 2} stays at 16 because the first size is not positive.
  if (WithArray && Type->arrayDimensionCount && Type->arraySizes && Type->arraySizes[0] > 0)
    for (uint32_t I = 0; I < Type->arrayDimensionCount; ++I)
      if (Type->arraySizes[I] > 0)
        Size *= static_cast<uint32_t>(Type->arraySizes[I]);
  return Size;
}

} // namespace pxc
