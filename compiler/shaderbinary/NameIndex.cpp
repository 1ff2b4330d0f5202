//===- NameIndex.cpp - Names to numbers, in linear time -------------------===//
#include "shaderbinary/NameIndex.h"

#include "glsl/frontend/support/SymbolTable.h"

#include <cstdlib>
#include <cstring>

namespace pxc {
namespace qzmbs {

NameIndex::~NameIndex() { std::free(Slots); }

bool NameIndex::find(const char *Name, uint32_t &Number) const {
  if (!Slots || !Name)
    return false;
  uint32_t Hash = SymbolNameHash(Name);
  // Linear probing that wraps at the end through Mask. An empty slot ends the search, and insert
  // keeps at least half the slots empty, so the loop stops.
  for (uint32_t At = Hash & Mask; Slots[At].Name; At = (At + 1) & Mask) {
    if (Slots[At].Hash == Hash && !std::strcmp(Slots[At].Name, Name)) {
      Number = Slots[At].Number;
      return true;
    }
  }
  return false;
}

bool NameIndex::insert(const char *Name, uint32_t Number) {
  uint32_t Existing;
  if (!Name || find(Name, Existing))
    return Name != nullptr;
  // At most half full, so that probes stay short.
  if ((!Slots || 2 * uint64_t(Count + 1) > uint64_t(Mask) + 1) && !grow())
    return false;
  uint32_t Hash = SymbolNameHash(Name);
  uint32_t At = Hash & Mask;
  while (Slots[At].Name)
    At = (At + 1) & Mask;
  Slots[At] = {Name, Hash, Number};
  ++Count;
  return true;
}

// Starts at 16 slots and doubles: eight names reach the limit of 16 slots, and the ninth, with 2 *
// 9 > 16, asks for 32. Sizes stay powers of two, so size - 1 works as a bit mask. A failed
// allocation leaves the old slots in place.
bool NameIndex::grow() {
  uint64_t NewSize = Slots ? 2 * (uint64_t(Mask) + 1) : 16;
  if (NewSize > (uint64_t(1) << 31))
    return false;
  auto *Grown = static_cast<Slot *>(std::calloc(NewSize, sizeof(Slot)));
  if (!Grown)
    return false;
  uint32_t NewMask = uint32_t(NewSize - 1);
  for (uint32_t I = 0; Slots && I <= Mask; ++I) {
    if (!Slots[I].Name)
      continue;
    // The stored hash saves reading the name again, and the names are already distinct, so the
    // first empty slot will do.
    uint32_t At = Slots[I].Hash & NewMask;
    while (Grown[At].Name)
      At = (At + 1) & NewMask;
    Grown[At] = Slots[I];
  }
  std::free(Slots);
  Slots = Grown;
  Mask = NewMask;
  return true;
}

} // namespace qzmbs
} // namespace pxc
