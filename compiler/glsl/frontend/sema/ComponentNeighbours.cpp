//===- ComponentNeighbours.cpp - Arrays beside variables at components ---===//
#include "glsl/frontend/sema/ComponentNeighbours.h"

#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

namespace pxc {

namespace {

// The locations from First to End that an input or output at a location
// takes (one element per vertex of the arrayed stages).
void locationSpan(SymbolTable *Table, const QualifiedType &T, int64_t &First, int64_t &End) {
  const uint32_t PerVertex = IsPerVertexStorage(T.storageQualifier) ? 1 : 0;
  First = LayoutEntryValue(T, LQ_Location);
  End = First + int64_t(VaryingLocationCount(Table, T, PerVertex));
}

} // namespace

std::vector<SymbolId> VaryingsBesideComponents(const ParseContext *Context, SymbolTable *Table) {
  std::vector<SymbolId> Beside;
  if (!Context || !Table)
    return Beside;
  // The locations the declarations check noted at components hold every
  // element of an array of blocks too, not only the members' own.
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    const auto *Record = static_cast<const FullySpecifiedType *>(E.record);
    if (!E.id || E.scopeMarker || !Record || Record->kind != SK_Variable ||
        !TakesLocationsApart(Record->type.storageQualifier) || Record->builtinId)
      continue;
    const QualifiedType &T = Record->type;
    const int32_t Location = LayoutEntryValue(T, LQ_Location);
    const int32_t Component = LayoutEntryValue(T, LQ_Component);
    // One element per vertex takes no locations of its own.
    const uint32_t PerVertex = IsPerVertexStorage(T.storageQualifier) ? 1 : 0;
    if (T.blockMember || T.typeSpecifier == GTS_Struct || Location < 0 || Component > 0 ||
        !(T.arrayDimensionCount > PerVertex || IsMatrixType(T.typeSpecifier)))
      continue;
    int64_t First = 0, End = 0;
    locationSpan(Table, T, First, End);
    // An array declared at component 0 was noted there itself.
    const uint32_t Own = Component == 0 ? 1 : 0;
    if (VaryingsAtComponentsWithin(Context, T.storageQualifier, First, End) > Own)
      Beside.push_back(E.id);
  }
  return Beside;
}

bool RefuseVaryingsBesideComponentsReadAlone(ParseContext *Context, SymbolTable *Table) {
  bool Ok = true;
  for (SymbolId Id : VaryingsBesideComponents(Context, Table)) {
    const SymbolTableEntry *E = SymTabGetEntry(Table, Id);
    const auto *Record = E ? static_cast<const FullySpecifiedType *>(E->record) : nullptr;
    if (!Record)
      continue;
    const uint32_t Storage = Record->type.storageQualifier;
    if (Storage == GSQ_FragmentIn || (Storage == GSQ_VertexOut && Context->stage == BIS_Geometry))
      continue;
    // One declared at component 0 says where each element lies; a stage
    // after it declares the component too.
    if (LayoutEntryValue(Record->type, LQ_Component) >= 0)
      continue;
    // Reported, as the other location refusals, at the later declaration
    // of the two.
    int64_t First = 0, End = 0;
    locationSpan(Table, Record->type, First, End);
    InfoLogAddDiagAt(Context->log, LatestVaryingDeclarationWithin(Context, Storage, First, End),
                     DiagId::LayoutComponentUnsupported, "component");
    Ok = false;
  }
  return Ok;
}

} // namespace pxc
