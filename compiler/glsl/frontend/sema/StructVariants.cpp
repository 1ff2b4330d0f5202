//===- StructVariants.cpp - Struct identity and per-storage variants ------===//
//
// A struct used for an interface (an input or output block, a uniform or
// buffer member, a varying) gets a variant of its definition whose members
// carry that storage, interpolation and layout. Variants are symbols
// "<name>@<n>@struct_def" beside the base definition "<name>@@struct_def",
// which counts them.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pxc {

// Structs cannot contain themselves; the bound only guards a damaged table.
constexpr unsigned kMaxVariantNesting = 256;

static StructDefinition *structRecord(ParseContext *Context, SymbolId Id) {
  auto *Record = static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Id));
  return Record && Record->kind == SK_StructDefinition ? Record : nullptr;
}

// The base definition a struct id stands for (itself for a base).
static SymbolId baseStructOf(ParseContext *Context, SymbolId Id) {
  StructDefinition *Record = structRecord(Context, Id);
  return Record && Record->baseDefinitionId ? Record->baseDefinitionId : Id;
}

bool SameStructType(ParseContext *Context, const QualifiedType *A, const QualifiedType *B) {
  if (A->typeSpecifier != B->typeSpecifier)
    return false;
  if (A->typeSpecifier != GTS_Struct || A->structId == B->structId)
    return true;
  return baseStructOf(Context, A->structId) == baseStructOf(Context, B->structId);
}

bool SameType(ParseContext *Context, const QualifiedType *A, const QualifiedType *B) {
  return SameStructType(Context, A, B);
}

namespace {

// Whether a variant's layout entries are those of the caller: none on
// either side, or the variant's entries other than "location" all found
// among the caller's with the same set byte and value.
bool variantEntriesAgree(const QualifiedType &Variant, uint32_t Count, LayoutEntry *Entries) {
  if (!Variant.layoutEntryCount || !Count)
    return !Variant.layoutEntryCount && !Count;
  uint32_t Compared = 0;
  for (uint32_t I = 0; I < Variant.layoutEntryCount; ++I) {
    const LayoutEntry &Own = Variant.layoutEntries[I];
    if (Own.layoutId == 7)
      continue;
    ++Compared;
    const LayoutEntry *Other = FindEntryByKey(Own.layoutId, Count, Entries, false);
    if (!Other || Other->set != Own.set || (Own.set && Other->value != Own.value))
      return false;
  }
  return Compared == Count;
}

struct VariantRequest {
  ParseContext *Context;
  bool BlockFlag;
  uint32_t Storage;
  uint32_t Interpolation;
  uint32_t EntryCount;
  LayoutEntry *Entries;
  bool LaidApart;
};

bool instantiateStruct(const VariantRequest &R, SymbolId StructId, SymbolId *IdOut,
                       uint32_t *FlagWordOut, unsigned Depth);

// Element count of one member of a variant: its register rows (a struct's
// own element count) times its array dimensions.
uint64_t memberElementCount(ParseContext *Context, const FullySpecifiedType &Member) {
  uint64_t Count = TypeInfo(Member.type.typeSpecifier).registerRows;
  if (Member.type.typeSpecifier == GTS_Struct) {
    StructDefinition *Nested = structRecord(Context, Member.type.structId);
    Count = Nested ? Nested->elementCount : 0;
  }
  for (uint32_t D = 0; D < Member.type.arrayDimensionCount && Member.type.arraySizes; ++D)
    if (Member.type.arraySizes[D] > 0)
      Count *= uint64_t(Member.type.arraySizes[D]);
  return Count;
}

// A new variant of Base (id BaseId, plain name Name) for the request.
bool makeVariant(const VariantRequest &R, SymbolId BaseId, const std::string &Name, SymbolId *IdOut,
                 uint32_t *FlagWordOut, unsigned Depth) {
  ParseContext *Context = R.Context;
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  StructDefinition *Base = structRecord(Context, BaseId);
  if (!Base)
    return CountInternalError(Context->log);
  // The members are shallow copies pointing at the base's arrays and the
  // caller's entries; AddStructSymbol copies them deeply.
  StructDefinition Variant = *Base;
  Variant.members = nullptr;
  Variant.memberCount = Base->memberCount;
  Variant.blockQualifiers.layoutEntryCount = R.EntryCount;
  Variant.blockQualifiers.layoutEntries = R.Entries;
  Variant.variantCount = 0;
  Variant.baseDefinitionId = BaseId;
  Variant.variantStorage = R.Storage;
  Variant.variantBlockFlag = R.BlockFlag;
  Variant.variantFlagWord = R.BlockFlag && R.Storage <= GSQ_Uniform ? 1u << 30 : 1u << 29;
  Variant.variantLaidApart = R.LaidApart;
  if (Base->memberCount) {
    Variant.members =
        static_cast<StructMember *>(FrontEndCalloc(Base->memberCount, sizeof(StructMember)));
    if (!Variant.members)
      return CountOutOfMemory(Context->log);
  }
  // A struct laid apart counts them in a patch block too: the members
  // after it take their locations from the count.
  bool CountsElements = R.Storage == GSQ_VertexOut || R.Storage == GSQ_FragmentIn ||
                        (R.Storage >= GSQ_GeometryIn && R.Storage <= GSQ_TessEvalIn) || R.LaidApart;
  uint64_t Elements = 0;
  bool Ok = true;
  for (uint32_t I = 0; Ok && I < Base->memberCount; ++I) {
    StructMember &Member = Variant.members[I];
    Member = Base->members[I];
    QualifiedType &Type = Member.type.type;
    Type.storageQualifier = R.Storage;
    Type.auxiliaryQualifiers = R.Interpolation & 0x6; // centroid and flat
    Type.layoutEntryCount = R.EntryCount;
    Type.layoutEntries = R.Entries;
    if (Type.typeSpecifier == GTS_Struct) {
      uint32_t NestedFlags = 0;
      SymbolId Nested = 0;
      Ok = instantiateStruct(R, Type.structId, &Nested, &NestedFlags, Depth + 1);
      Type.structId = Nested;
      Type.blockFlags = NestedFlags;
    }
    bool FloatInUniformBlock = R.Storage == GSQ_Uniform && R.BlockFlag &&
                               TypeInfo(Type.typeSpecifier).baseType == GTS_Float &&
                               !IsMatrixType(Type.typeSpecifier);
    if ((R.Storage == GSQ_Uniform || R.Storage == GSQ_Buffer) &&
        TypeInfo(Type.typeSpecifier).baseType != GTS_Bool && !FloatInUniformBlock) {
      Type.memberPrecision = Type.precision;
      Type.precision = GP_High;
    }
    if (CountsElements)
      Elements += memberElementCount(Context, Member.type);
  }
  Variant.elementCount = Elements > 0xffffffffu ? 0xffffffffu : uint32_t(Elements);
  char Number[16];
  std::snprintf(Number, sizeof(Number), "%u", Base->variantCount);
  std::string VariantName = Name + "@" + Number + "@struct_def";
  SymbolId Id = 0;
  Ok = Ok && AddStructSymbol(State, Context->programTable, VariantName.c_str(), &Variant, &Id);
  std::free(Variant.members);
  if (!Ok)
    return false;
  // The add may have moved the table's records: look the base up again.
  if ((Base = structRecord(Context, BaseId)))
    ++Base->variantCount;
  *IdOut = Id;
  *FlagWordOut = Variant.variantFlagWord;
  return true;
}

// Whether a struct has a matrix among its members, or theirs.
bool holdsMatrix(ParseContext *Context, SymbolId StructId, unsigned Depth) {
  const StructDefinition *Record = structRecord(Context, StructId);
  if (!Record || !Record->members || Depth > kMaxVariantNesting)
    return false;
  for (uint32_t I = 0; I < Record->memberCount; ++I) {
    const QualifiedType &Type = Record->members[I].type.type;
    if (IsMatrixType(Type.typeSpecifier) ||
        (Type.typeSpecifier == GTS_Struct && holdsMatrix(Context, Type.structId, Depth + 1)))
      return true;
  }
  return false;
}

bool instantiateStruct(const VariantRequest &R, SymbolId StructId, SymbolId *IdOut,
                       uint32_t *FlagWordOut, unsigned Depth) {
  ParseContext *Context = R.Context;
  *IdOut = 0;
  *FlagWordOut = 0;
  if (Depth > kMaxVariantNesting)
    return CountInternalError(Context->log);
  // An interface block has its one storage already: it is its own variant.
  const StructDefinition *Own = structRecord(Context, StructId);
  if (Own && (Own->blockQualifiers.blockFlags & 1)) {
    *IdOut = StructId;
    return true;
  }
  const char *Decorated = SymTabGetSymbolName(Context->programTable, StructId);
  if (!Decorated)
    return CountInternalError(Context->log);
  std::string Name(Decorated, std::strcspn(Decorated, "@"));
  SymbolId BaseId = 0;
  if (!SymTabLookupName(Context->programTable, (Name + "@@struct_def").c_str(), &BaseId, false,
                        true) ||
      !structRecord(Context, BaseId))
    return CountInternalError(Context->log);
  // A row-major uniform block lays the matrices of its structs as rows:
  // those structs take a variant that carries the order.
  if (R.BlockFlag && R.Storage < GSQ_Buffer && R.Storage != GSQ_Shared &&
      !(R.Storage == GSQ_Uniform && FindEntryByKey(LQ_RowMajor, R.EntryCount, R.Entries, true) &&
        holdsMatrix(Context, BaseId, Depth))) {
    *IdOut = BaseId;
    return true;
  }
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  bool Search = R.Storage != GSQ_VertexOut || (State && State->shareOutputStructVariants);
  uint32_t Variants = structRecord(Context, BaseId)->variantCount;
  for (uint32_t N = 0; Search && N < Variants; ++N) {
    char Number[16];
    std::snprintf(Number, sizeof(Number), "%u", N);
    SymbolId Id = 0;
    if (!SymTabLookupName(Context->programTable, (Name + "@" + Number + "@struct_def").c_str(), &Id,
                          false, true))
      continue;
    StructDefinition *Variant = structRecord(Context, Id);
    if (Variant && Variant->variantStorage == R.Storage &&
        bool(Variant->variantBlockFlag) == R.BlockFlag &&
        bool(Variant->variantLaidApart) == R.LaidApart &&
        variantEntriesAgree(Variant->blockQualifiers, R.EntryCount, R.Entries)) {
      *IdOut = Id;
      *FlagWordOut = Variant->variantFlagWord;
      return true;
    }
  }
  return makeVariant(R, BaseId, Name, IdOut, FlagWordOut, Depth);
}

} // namespace

bool InstantiateStructForStorage(ParseContext *Context, bool BlockFlag, SymbolId StructId,
                                 uint32_t Storage, uint32_t Interpolation, uint32_t EntryCount,
                                 LayoutEntry *Entries, SymbolId *IdOut, uint32_t *FlagWordOut,
                                 bool LaidApart) {
  VariantRequest Request = {Context,    BlockFlag, Storage,  Interpolation,
                            EntryCount, Entries,   LaidApart};
  SymbolId Id = 0;
  uint32_t FlagWord = 0;
  bool Ok = instantiateStruct(Request, StructId, &Id, &FlagWord, 0);
  if (IdOut)
    *IdOut = Id;
  if (FlagWordOut)
    *FlagWordOut = FlagWord;
  return Ok;
}

} // namespace pxc
