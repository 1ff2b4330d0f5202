//===- AttributeLocations.cpp - Locations of vertex inputs without one ----===//
#include "glsl/frontend/sema/AttributeLocations.h"

#include "glsl/frontend/sema/BlockMemberWords.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include "glsl_compiler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace pxc {

AttributeShape AttributeShapeOf(SymbolTable *Table, const QualifiedType &Type) {
  return {LayoutEntryValue(Type, LQ_Location), VaryingLocationCount(Table, Type)};
}

int32_t RedirectedAttributeLocation(const VupRedirectInfo *Redirect, const char *Name) {
  if (!Redirect || !Name || !Redirect->attributeNames || !Redirect->attributeSlots)
    return -1;
  for (uint32_t I = 0; I < Redirect->attributeCount; ++I)
    if (Redirect->attributeNames[I] && std::strcmp(Redirect->attributeNames[I], Name) == 0)
      return int32_t(std::min<uint32_t>(Redirect->attributeSlots[I], INT32_MAX));
  return -1;
}

std::vector<uint32_t> AssignAttributeLocations(const std::vector<AttributeShape> &Inputs) {
  std::vector<std::pair<uint64_t, uint64_t>> Taken; // [first, end), sorted by first
  for (const AttributeShape &Input : Inputs)
    if (Input.declared >= 0)
      Taken.push_back({uint64_t(Input.declared), uint64_t(Input.declared) + Input.locations});
  std::sort(Taken.begin(), Taken.end());
  std::vector<uint32_t> Locations;
  Locations.reserve(Inputs.size());
  for (const AttributeShape &Input : Inputs) {
    if (Input.declared >= 0) {
      Locations.push_back(uint32_t(Input.declared));
      continue;
    }
    // The runs are sorted by their starts: one pass moves the input past
    // every run it meets, so it ends in the lowest gap that holds it.
    uint64_t First = 0;
    for (const auto &Run : Taken)
      if (Run.first < First + Input.locations && First < Run.second)
        First = Run.second;
    const std::pair<uint64_t, uint64_t> Own{First, First + Input.locations};
    Taken.insert(std::upper_bound(Taken.begin(), Taken.end(), Own), Own);
    Locations.push_back(uint32_t(std::min<uint64_t>(First, UINT32_MAX)));
  }
  return Locations;
}

} // namespace pxc
