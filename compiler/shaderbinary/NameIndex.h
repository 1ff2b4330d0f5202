//===- NameIndex.h - Names to numbers, in linear time -----------*- C++ -*-===//
//
// A growable hash map from a name to a number, over the C heap so that a
// failed allocation is a status and not the end of the process. The names
// are not copied: they must outlive the map.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {
namespace qzmbs {

class NameIndex {
public:
  NameIndex() = default;
  NameIndex(const NameIndex &) = delete;
  NameIndex &operator=(const NameIndex &) = delete;
  ~NameIndex();

  // The number of Name, or false when it has none.
  bool find(const char *Name, uint32_t &Number) const;
  // Gives Name the number when it has none yet (a name keeps its first
  // number); false when memory runs out.
  bool insert(const char *Name, uint32_t Number);
  uint32_t size() const { return Count; }

private:
  struct Slot {
    const char *Name; // null: empty
    uint32_t Hash;
    uint32_t Number;
  };
  bool grow();

  Slot *Slots = nullptr;
  uint32_t Mask = 0; // slot count - 1
  uint32_t Count = 0;
};

} // namespace qzmbs
} // namespace pxc
