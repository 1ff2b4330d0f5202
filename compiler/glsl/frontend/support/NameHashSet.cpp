//===- NameHashSet.cpp - Sets of names with constant-time membership ------===//
#include "glsl/frontend/support/NameHashSet.h"

#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

// An open-addressing hash table of borrowed name pointers. Creation makes it at least twice as
// large as the name count, so probing, which steps to the next slot and wraps at the end, meets an
// empty slot and stops.
struct NameHashSet {
  uint32_t mask; // buckets - 1, a power of two less one
  struct Slot {
    const char *text; // null: empty
    uint32_t hash;
    uint32_t size; // length + 1
  } * slots;
};

NameHashSet *NameHashSetCreate(const char *const *Names, uint32_t Count) {
  auto *Set = static_cast<NameHashSet *>(FrontEndCalloc(1, sizeof(NameHashSet)));
  if (!Set)
    return nullptr;
  // Four names fit 8 buckets and five get 16.
  uint32_t Buckets = 8;
  while (Buckets < 2u * uint64_t(Count) && Buckets < (1u << 30))
    Buckets *= 2;
  Set->mask = Buckets - 1;
  Set->slots = static_cast<NameHashSet::Slot *>(FrontEndCalloc(Buckets, sizeof(NameHashSet::Slot)));
  // The count can reach the bucket number only once doubling has stopped at 2^30; without an empty
  // slot a failed search would never end.
  if (!Set->slots || Count >= Buckets) {
    NameHashSetFree(Set);
    return nullptr;
  }
  for (uint32_t I = 0; I < Count; ++I) {
    const char *Name = Names[I];
    if (!Name || NameHashSetContains(Set, Name))
      continue;
    uint32_t Hash = SymbolNameHash(Name);
    uint32_t At = Hash & Set->mask;
    while (Set->slots[At].text)
      At = (At + 1) & Set->mask;
    Set->slots[At] = {Name, Hash, uint32_t(std::strlen(Name)) + 1};
  }
  return Set;
}

void NameHashSetFree(NameHashSet *Set) {
  if (!Set)
    return;
  std::free(Set->slots);
  std::free(Set);
}

bool NameHashSetContains(const NameHashSet *Set, const char *Name) {
  if (!Set || !Name)
    return false;
  uint32_t Hash = SymbolNameHash(Name);
  size_t Size = std::strlen(Name) + 1;
  for (uint32_t At = Hash & Set->mask; Set->slots[At].text; At = (At + 1) & Set->mask) {
    const NameHashSet::Slot &Slot = Set->slots[At];
    // Size counts the NUL; hash and size are compared first to spare most byte comparisons.
    if (Slot.hash == Hash && Slot.size == Size && !std::memcmp(Slot.text, Name, Size))
      return true;
  }
  return false;
}

} // namespace pxc
