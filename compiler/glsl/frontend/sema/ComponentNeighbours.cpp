//===- ComponentNeighbours.cpp - Arrays beside variables at components ---===//
#include "glsl/frontend/sema/ComponentNeighbours.h"

#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <utility>

namespace pxc {

namespace {

int32_t layoutOf(const QualifiedType &T, uint32_t Id) {
  const LayoutEntry *E =
      FindEntryByKey(Id, T.layoutEntryCount, const_cast<LayoutEntry *>(T.layoutEntries), true);
  return E ? E->value : -1;
}

using Span = std::pair<int64_t, int64_t>; // first location, end

void noteAtComponent(SymbolTable *Table, const QualifiedType &T, std::vector<Span> &Spans) {
  const int32_t Location = layoutOf(T, LQ_Location);
  if (Location >= 0 && layoutOf(T, LQ_Component) >= 0)
    Spans.push_back({Location, Location + int64_t(VaryingLocationCount(Table, T))});
}

} // namespace

std::vector<SymbolId> OutputsBesideComponents(SymbolTable *Table) {
  std::vector<SymbolId> Beside;
  if (!Table)
    return Beside;
  std::vector<Span> AtComponents;
  std::vector<std::pair<SymbolId, Span>> Candidates;
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    const auto *Record = static_cast<const FullySpecifiedType *>(E.record);
    if (!E.id || E.scopeMarker || !Record || Record->kind != SK_Variable ||
        Record->type.storageQualifier != GSQ_VertexOut || Record->builtinId)
      continue;
    const QualifiedType &T = Record->type;
    if (T.typeSpecifier == GTS_Struct && (T.blockFlags & 1)) {
      // A named block's members carry their own locations.
      auto *Block = static_cast<const StructDefinition *>(SymTabGetData(Table, T.structId));
      if (!Block || Block->kind != SK_StructDefinition || !Block->members)
        continue;
      for (uint32_t M = 0; M < Block->memberCount; ++M)
        noteAtComponent(Table, Block->members[M].type.type, AtComponents);
      continue;
    }
    noteAtComponent(Table, T, AtComponents);
    const int32_t Location = layoutOf(T, LQ_Location);
    if (!T.blockMember && T.typeSpecifier != GTS_Struct && Location >= 0 &&
        layoutOf(T, LQ_Component) < 0 && (T.arrayDimensionCount || IsMatrixType(T.typeSpecifier)))
      Candidates.push_back({E.id, {Location, Location + int64_t(VaryingLocationCount(Table, T))}});
  }
  for (const auto &[Id, Taken] : Candidates)
    for (const Span &S : AtComponents)
      if (S.first < Taken.second && Taken.first < S.second) {
        Beside.push_back(Id);
        break;
      }
  return Beside;
}

} // namespace pxc
