//===- PXOperandMap.h - Insertion-ordered map of the writer -----*- C++ -*-===//
//
// The writer's maps from pointer-sized keys (LLVM values, memory bases) to
// pointer-sized values (operands, bank numbers). Iteration follows
// insertion order, so whatever the writer emits from a walk over a map does
// not depend on where objects happen to lie in memory. Entries are never
// removed while a function is written.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/MapVector.h"

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

struct PXOperand;

template <typename KeyT = const llvm::Value *, typename ValueT = const PXOperand *>
class PXOperandMap {
  using Storage = llvm::MapVector<KeyT, ValueT>;

public:
  using iterator = typename Storage::iterator;
  using const_iterator = typename Storage::const_iterator;

  // The value slot of Key; the first use appends (Key, null). The reference
  // stays valid until the next key is added.
  ValueT &operator[](const KeyT &Key) { return entries[Key]; }

  // The value of Key, or a value-initialised one (null) when Key has none;
  // adds nothing.
  ValueT lookup(const KeyT &Key) const { return entries.lookup(Key); }
  bool count(const KeyT &Key) const { return entries.count(Key) != 0; }

  size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }

  iterator begin() { return entries.begin(); }
  iterator end() { return entries.end(); }
  const_iterator begin() const { return entries.begin(); }
  const_iterator end() const { return entries.end(); }

private:
  Storage entries;
};

} // namespace pxc
