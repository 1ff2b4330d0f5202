//===- LocationOverlaps.cpp - Explicit locations used twice in a shader ---===//
//
// Every explicit location of an input, output or uniform is noted with the
// number of locations its type takes; a second declaration that takes one
// of them again is refused. A shader compiled alone must refuse these: no
// later link could make the two declarations fit.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

namespace pxc {

// One range of locations taken, in one of the location spaces.
struct UsedLocationRange {
  UsedLocationRange *next;
  uint32_t space;
  int32_t index; // fragment outputs: the blend index
  int64_t first;
  int64_t end;
};

namespace {

// The location spaces: per-vertex and per-patch inputs and outputs are
// counted apart, uniforms have their own.
enum LocationSpace : uint32_t {
  LS_None,
  LS_Input,
  LS_Output,
  LS_PatchInput,
  LS_PatchOutput,
  LS_Uniform,
};

LocationSpace spaceOf(uint32_t Storage) {
  switch (Storage) {
  case GSQ_VertexIn:
  case GSQ_FragmentIn:
  case GSQ_GeometryIn:
  case GSQ_TessCtrlIn:
  case GSQ_TessEvalIn:
    return LS_Input;
  case GSQ_VertexOut:
  case GSQ_FragmentOut:
  case GSQ_TessCtrlOut:
  case GSQ_FragmentInOut:
    return LS_Output;
  case GSQ_TessEvalConst:
    return LS_PatchInput;
  case GSQ_TessConstData:
    return LS_PatchOutput;
  case GSQ_Uniform:
  case GSQ_SubroutineUniform:
    return LS_Uniform;
  default:
    return LS_None;
  }
}

// Locations of one value of the type without its array dimensions from
// FirstDimension on: a double vector of three or four components takes
// two, a matrix one per column, a struct the sum of its members.
uint64_t locationsOf(ParseContext *Context, const QualifiedType &Type, uint32_t FirstDimension,
                     uint32_t Depth) {
  uint64_t Elements = 1;
  for (uint32_t D = FirstDimension; D < Type.arrayDimensionCount; ++D)
    if (Type.arraySizes && Type.arraySizes[D] > 0)
      Elements *= uint64_t(Type.arraySizes[D]);
  uint32_t T = Type.typeSpecifier;
  uint64_t One = 1;
  if (T == GTS_Struct) {
    auto *Definition =
        static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Type.structId));
    if (!Definition || Definition->kind != SK_StructDefinition || Depth > kMaxStructNesting)
      return Elements;
    One = 0;
    for (uint32_t M = 0; M < Definition->memberCount; ++M)
      One += locationsOf(Context, Definition->members[M].type.type, 0, Depth + 1);
  } else {
    const GLSLTypeSpecifierInfo &Info = TypeInfo(T);
    bool Double = Info.baseType == GTS_Double;
    if (IsMatrixType(T))
      One = uint64_t(Info.columns) * (Double && Info.rows > 2 ? 2 : 1);
    else
      One = Double && Info.components > 2 ? 2 : 1;
  }
  return Elements * One;
}

// Uniform locations: one per element, and per member of a struct.
uint64_t uniformLocationsOf(ParseContext *Context, const QualifiedType &Type) {
  uint64_t Count = 1;
  for (uint32_t D = 0; D < Type.arrayDimensionCount; ++D)
    if (Type.arraySizes && Type.arraySizes[D] > 0)
      Count *= uint64_t(Type.arraySizes[D]);
  if (Type.typeSpecifier == GTS_Struct) {
    auto *Definition =
        static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Type.structId));
    if (Definition && Definition->kind == SK_StructDefinition)
      Count *= Definition->elementCount;
  }
  return Count;
}

int32_t layoutValue(const QualifiedType &Type, uint32_t Id, int32_t Default) {
  const LayoutEntry *E =
      FindEntryByKey(Id, Type.layoutEntryCount, Type.layoutEntries, /*OnlySet=*/true);
  return E ? E->value : Default;
}

} // namespace

uint64_t InterfaceLocationCount(ParseContext *Context, const QualifiedType &Type,
                                bool BlockMember) {
  if (spaceOf(Type.storageQualifier) == LS_Uniform)
    return uniformLocationsOf(Context, Type);
  // One array element per vertex: the outer dimension takes no locations.
  bool PerVertex = !BlockMember && IsPerVertexStorage(Type.storageQualifier);
  return locationsOf(Context, Type, PerVertex ? 1 : 0, 0);
}

bool NoteExplicitLocations(ParseContext *Context, const ScannerToken *Token,
                           const QualifiedType &Type, int64_t First, uint64_t Count) {
  uint32_t Storage = Type.storageQualifier;
  LocationSpace Space = spaceOf(Storage);
  // Desktop vertex inputs may alias one another (only a link can tell
  // whether two of them are used together).
  if (Space == LS_None || First < 0 || !Count ||
      (Storage == GSQ_VertexIn && ContextApi(Context) == 0))
    return true;
  int32_t Index = Storage == GSQ_FragmentOut ? layoutValue(Type, LQ_Index, 0) : 0;
  int64_t End = First + int64_t(Count < (uint64_t(1) << 40) ? Count : uint64_t(1) << 40);
  for (const UsedLocationRange *R = Context->usedLocations; R; R = R->next) {
    if (R->space != Space || R->index != Index || R->end <= First || End <= R->first)
      continue;
    int64_t Shared = R->first > First ? R->first : First;
    InfoLogAddDiagAt(Context->log, Token, DiagId::LocationOverlap, static_cast<long long>(Shared));
    return false;
  }
  auto *Range =
      static_cast<UsedLocationRange *>(AllocParserRecord(Context, sizeof(UsedLocationRange)));
  if (!Range)
    return false;
  *Range = {Context->usedLocations, Space, Index, First, End};
  Context->usedLocations = Range;
  return true;
}

bool NoteExplicitLocation(ParseContext *Context, const ScannerToken *Token,
                          const QualifiedType &Type) {
  int32_t Location = layoutValue(Type, LQ_Location, -1);
  if (Location < 0)
    return true;
  return NoteExplicitLocations(Context, Token, Type, Location,
                               InterfaceLocationCount(Context, Type, false));
}

} // namespace pxc
