//===- AttributeLocations.cpp - Locations of vertex inputs without one ----===//
#include "glsl/frontend/sema/AttributeLocations.h"

#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>
#include <utility>

namespace pxc {

AttributeShape AttributeShapeOf(SymbolTable *Table, const QualifiedType &Type) {
  return {LayoutEntryValue(Type, LQ_Location), VaryingLocationCount(Table, Type)};
}

std::vector<uint32_t> AssignAttributeLocations(const std::vector<AttributeShape> &Inputs) {
  std::vector<std::pair<uint64_t, uint64_t>> Declared; // [first, end)
  for (const AttributeShape &Input : Inputs)
    if (Input.declared >= 0)
      Declared.push_back({uint64_t(Input.declared), uint64_t(Input.declared) + Input.locations});
  std::sort(Declared.begin(), Declared.end());
  std::vector<uint32_t> Locations;
  Locations.reserve(Inputs.size());
  uint64_t Running = 0;
  for (const AttributeShape &Input : Inputs) {
    uint64_t First = Input.declared >= 0 ? uint64_t(Input.declared) : Running;
    // The declared runs are sorted by their starts: one pass moves the
    // input past every run it meets.
    if (Input.declared < 0)
      for (const auto &Run : Declared)
        if (Run.first < First + Input.locations && First < Run.second)
          First = Run.second;
    Running = std::max(Running, First + Input.locations);
    Locations.push_back(uint32_t(std::min<uint64_t>(First, UINT32_MAX)));
  }
  return Locations;
}

} // namespace pxc
