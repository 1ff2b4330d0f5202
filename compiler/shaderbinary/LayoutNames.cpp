//===- LayoutNames.cpp - Layout-qualifier names by their id ---------------===//
#include "shaderbinary/LayoutNames.h"

#include <cstring>

namespace pxc {
namespace qzmbs {

namespace {

struct LayoutNameTable {
  const char *names[LayoutNameCount];
};

// One table, the front end's: indexed by id.
constexpr LayoutNameTable makeLayoutNameTable() {
  // Starts with all names null, so that an id the list leaves out stays null and everyIdNamed
  // finds it. An id of 111 or more would index past the array, which constant evaluation rejects
  // at compile time.
  LayoutNameTable Table{};
  Table.names[0] = "unset";
#define GLSL_LAYOUT_QUALIFIER(Id, Ident, Name, Standalone) Table.names[Id] = Name;
#include "glsl/frontend/support/LayoutQualifiers.def"
#undef GLSL_LAYOUT_QUALIFIER
  return Table;
}

constexpr LayoutNameTable LayoutNames = makeLayoutNameTable();

constexpr bool everyIdNamed() {
  for (const char *Name : LayoutNames.names)
    if (!Name)
      return false;
  return true;
}
static_assert(everyIdNamed(), "the layout-qualifier ids run from 1 to 110 without a gap");

} // namespace

uint32_t layoutNameId(const char *Name) {
  if (!Name)
    return LayoutNameUnknown;
  // No entry needs a null check, since the assertion above leaves no gap. The scan includes id 0,
  // so "unset" gives 0 and not LayoutNameUnknown.
  for (uint32_t Id = 0; Id < LayoutNameCount; ++Id)
    if (!std::strcmp(LayoutNames.names[Id], Name))
      return Id;
  return LayoutNameUnknown;
}

const char *layoutNameOfId(uint32_t Id) {
  return Id < LayoutNameCount ? LayoutNames.names[Id] : nullptr;
}

} // namespace qzmbs
} // namespace pxc
