//===- ComponentNeighbours.cpp - Arrays beside variables at components ---===//
#include "glsl/frontend/sema/ComponentNeighbours.h"

#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

namespace pxc {

std::vector<SymbolId> OutputsBesideComponents(const ParseContext *Context, SymbolTable *Table) {
  std::vector<SymbolId> Beside;
  if (!Context || !Table)
    return Beside;
  // The locations the declarations check noted at components hold every
  // element of an array of blocks too, not only the members' own.
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    const auto *Record = static_cast<const FullySpecifiedType *>(E.record);
    if (!E.id || E.scopeMarker || !Record || Record->kind != SK_Variable ||
        Record->type.storageQualifier != GSQ_VertexOut || Record->builtinId)
      continue;
    const QualifiedType &T = Record->type;
    const int32_t Location = LayoutEntryValue(T, LQ_Location);
    if (T.blockMember || T.typeSpecifier == GTS_Struct || Location < 0 ||
        LayoutEntryValue(T, LQ_Component) >= 0 ||
        !(T.arrayDimensionCount || IsMatrixType(T.typeSpecifier)))
      continue;
    const int64_t End = Location + int64_t(VaryingLocationCount(Table, T));
    if (OutputAtComponentWithin(Context, Location, End))
      Beside.push_back(E.id);
  }
  return Beside;
}

} // namespace pxc
