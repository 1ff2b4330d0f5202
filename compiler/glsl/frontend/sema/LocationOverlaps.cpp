//===- LocationOverlaps.cpp - Explicit locations used twice in a shader ---===//
//
// Every explicit location of an input, output or uniform is noted with the
// number of locations its type takes and the components it takes in each;
// a second declaration that takes one of those components again is
// refused. A shader compiled alone must refuse these: no later link could
// make the two declarations fit.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>

namespace pxc {

// One range of locations taken, in one of the location spaces, with the
// components taken in each location: a double vector of three or four
// components fills one location and takes the low components of the next,
// so the locations at an even distance from the first take evenMask and
// the others oddMask.
struct UsedLocationRange {
  UsedLocationRange *next;
  uint32_t space;
  int32_t index; // fragment outputs: the blend index
  int64_t first;
  int64_t end;
  uint8_t evenMask;
  uint8_t oddMask;
  uint32_t baseType; // GTS_Struct for a structure
  // An array's elements and a block's members follow one another in the
  // words, whatever their width; a component places a variable at a word
  // of its location. Neither can share a location with the other.
  bool packed;
  bool atComponent;
  uint32_t interpolation;    // AuxiliaryBit: centroid, flat, noperspective, sample
  const ScannerToken *token; // the declaration's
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

// The components a declaration takes in its locations (GLSL 4.40 section
// 4.4.1): a vector, or a matrix column, from its component on (0 without
// one), two for each double. Structures and uniforms take whole locations.
void componentMasksOf(const QualifiedType &Type, LocationSpace Space, uint8_t *Even, uint8_t *Odd) {
  *Even = *Odd = 0xF;
  uint32_t T = Type.typeSpecifier;
  if (Space == LS_Uniform || T == GTS_Struct)
    return;
  const GLSLTypeSpecifierInfo &Info = TypeInfo(T);
  uint32_t PerLocation = IsMatrixType(T) ? Info.rows : Info.components;
  uint32_t Taken = PerLocation * (Info.baseType == GTS_Double ? 2 : 1);
  int32_t Component = LayoutEntryValue(Type, LQ_Component, 0);
  if (Taken > 4) {
    *Odd = uint8_t((1u << (Taken - 4 < 4 ? Taken - 4 : 4)) - 1);
    return;
  }
  if (!Taken || Component < 0 || Component > 3)
    return;
  *Even = *Odd = uint8_t(((1u << Taken) - 1) << Component) & 0xF;
}

// The first location from Start (before End) where the two ranges take a
// common component. Both repeat with a period of two locations, so two
// locations tell.
bool componentsMeet(const UsedLocationRange &A, const UsedLocationRange &B, int64_t Start,
                    int64_t End, int64_t *At) {
  for (int64_t L = Start; L < End && L < Start + 2; ++L) {
    uint8_t MaskA = ((L - A.first) & 1) ? A.oddMask : A.evenMask;
    uint8_t MaskB = ((L - B.first) & 1) ? B.oddMask : B.evenMask;
    if (MaskA & MaskB) {
      *At = L;
      return true;
    }
  }
  return false;
}

} // namespace

uint64_t InterfaceLocationCount(ParseContext *Context, const QualifiedType &Type,
                                bool BlockMember) {
  if (spaceOf(Type.storageQualifier) == LS_Uniform)
    return uniformLocationsOf(Context, Type);
  // One array element per vertex: the outer dimension takes no locations.
  bool PerVertex = !BlockMember && IsPerVertexStorage(Type.storageQualifier);
  return VaryingLocationCount(Context->programTable, Type, PerVertex ? 1 : 0);
}

bool CheckVaryingLocationRange(ParseContext *Context, const ScannerToken *Token, int64_t First,
                               uint64_t Count) {
  if (First < 0 || !Count)
    return true;
  // Declared sizes are 32-bit, so the last location stays far from wrapping.
  const int64_t Last = First + int64_t(std::min<uint64_t>(Count, uint64_t(1) << 40)) - 1;
  if (Last < kVaryingLocationLimit)
    return true;
  InfoLogAddDiagAt(Context->log, Token, DiagId::UniformLocationRange,
                   static_cast<long long>(kVaryingLocationLimit - 1), static_cast<long long>(First),
                   static_cast<long long>(Last));
  return false;
}

bool NoteExplicitLocations(ParseContext *Context, const ScannerToken *Token,
                           const QualifiedType &Type, int64_t First, uint64_t Count,
                           bool BlockMember, bool LaidApart) {
  uint32_t Storage = Type.storageQualifier;
  LocationSpace Space = spaceOf(Storage);
  if (Space == LS_None || First < 0 || !Count)
    return true;
  // An input's or output's every location, an array's last element's too,
  // must lie within those the interface addresses. (The geometry and
  // tessellation stages' inputs and outputs are checked with their layout
  // ranges, where their vertex dimension is known; the members of their
  // blocks laid at their components are not.)
  const bool StageChecked =
      !LaidApart &&
      (Storage == GSQ_GeometryIn || Storage == GSQ_TessCtrlIn || Storage == GSQ_TessEvalIn ||
       Storage == GSQ_TessCtrlOut || Storage == GSQ_TessConstData || Storage == GSQ_TessEvalConst);
  if (Space != LS_Uniform && !StageChecked &&
      !CheckVaryingLocationRange(Context, Token, First, Count))
    return false;
  // Desktop vertex inputs may alias one another (only a link can tell
  // whether two of them are used together); those at components of a
  // location are still one attribute fetched into one register.
  const bool Aliasing = Storage == GSQ_VertexIn && ContextApi(Context) == 0;
  int32_t Index = Storage == GSQ_FragmentOut ? LayoutEntryValue(Type, LQ_Index, 0) : 0;
  int64_t End = First + int64_t(Count < (uint64_t(1) << 40) ? Count : uint64_t(1) << 40);
  UsedLocationRange Taken = {
      Context->usedLocations,
      Space,
      Index,
      First,
      End,
      0xF,
      0xF,
      Type.typeSpecifier == GTS_Struct ? uint32_t(GTS_Struct)
                                       : uint32_t(TypeInfo(Type.typeSpecifier).baseType),
      false,
      false,
      Type.auxiliaryQualifiers & (AB_Centroid | AB_Flat | AB_NoPerspective | AB_Sample),
      Token};
  uint32_t OuterDimensions = !BlockMember && IsPerVertexStorage(Storage) ? 1 : 0;
  Taken.atComponent = LayoutEntryValue(Type, LQ_Component, -1) >= 0;
  // Block members are laid out one after another, narrower than the
  // locations they are counted in, but for those of a block laid at its
  // members' components. A varying array or matrix of its own takes a
  // location per element and column wherever it shares a location with a
  // variable at a component (see ComponentNeighbours.h), so only the
  // blocks are noted as packed here.
  Taken.packed = BlockMember ||
                 (!LaysElementsApart(Storage) && !TakesLocationsApart(Storage) &&
                  (Type.arrayDimensionCount > OuterDimensions || IsMatrixType(Type.typeSpecifier)));
  componentMasksOf(Type, Space, &Taken.evenMask, &Taken.oddMask);
  bool FragmentOutput = Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut;
  for (const UsedLocationRange *R = Context->usedLocations; R; R = R->next) {
    if (R->space != Space || R->index != Index || R->end <= First || End <= R->first)
      continue;
    int64_t Start = R->first > First ? R->first : First;
    int64_t Shared = Start;
    if (Aliasing && !R->atComponent && !Taken.atComponent)
      continue;
    if (!Aliasing && componentsMeet(*R, Taken, Start, R->end < End ? R->end : End, &Shared)) {
      InfoLogAddDiagAt(Context->log, Token, DiagId::LocationOverlap,
                       static_cast<long long>(Shared));
      return false;
    }
    if ((R->packed && Taken.atComponent) || (R->atComponent && Taken.packed)) {
      InfoLogAddDiagAt(Context->log, Token, DiagId::LayoutComponentUnsupported, "component");
      return false;
    }
    // Fragment outputs that share a location are one colour attachment
    // (GLSL 4.40 section 4.4.2).
    if (FragmentOutput && R->baseType != Taken.baseType) {
      InfoLogAddDiagAt(Context->log, Token, DiagId::FragmentOutputAliasType,
                       static_cast<long long>(Start));
      return false;
    }
    // Other inputs and outputs at disjoint components of a location share
    // its register too, and its interpolation with it.
    if (Space != LS_Uniform && R->baseType != Taken.baseType) {
      InfoLogAddDiagAt(Context->log, Token, DiagId::LocationAliasType,
                       static_cast<long long>(Start));
      return false;
    }
    if (Space != LS_Uniform && R->interpolation != Taken.interpolation) {
      InfoLogAddDiagAt(Context->log, Token, DiagId::LocationAliasInterpolation,
                       static_cast<long long>(Start));
      return false;
    }
  }
  auto *Range =
      static_cast<UsedLocationRange *>(AllocParserRecord(Context, sizeof(UsedLocationRange)));
  if (!Range)
    return false;
  *Range = Taken;
  Context->usedLocations = Range;
  return true;
}

uint32_t VaryingsAtComponentsWithin(const ParseContext *Context, uint32_t Storage, int64_t First,
                                    int64_t End) {
  const LocationSpace Space = spaceOf(Storage);
  uint32_t Count = 0;
  for (const UsedLocationRange *R = Context->usedLocations; R; R = R->next)
    if (Space != LS_None && R->space == Space && R->atComponent && R->first < End && First < R->end)
      ++Count;
  return Count;
}

const ScannerToken *LatestVaryingDeclarationWithin(const ParseContext *Context, uint32_t Storage,
                                                   int64_t First, int64_t End) {
  const LocationSpace Space = spaceOf(Storage);
  // The latest range is noted first.
  for (const UsedLocationRange *R = Context->usedLocations; R; R = R->next)
    if (Space != LS_None && R->space == Space && R->first < End && First < R->end)
      return R->token;
  return nullptr;
}

bool NoteExplicitLocation(ParseContext *Context, const ScannerToken *Token,
                          const QualifiedType &Type) {
  int32_t Location = LayoutEntryValue(Type, LQ_Location, -1);
  if (Location < 0)
    return true;
  return NoteExplicitLocations(Context, Token, Type, Location,
                               InterfaceLocationCount(Context, Type, false));
}

} // namespace pxc
