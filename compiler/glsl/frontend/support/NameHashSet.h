//===- NameHashSet.h - Sets of names with constant-time membership --------===//
//
// The built-in declarations test many names against fixed lists; a set
// hashes each name once (the symbol table's hash) and compares the bytes
// only of names in the same bucket.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

struct NameHashSet;

// A set of the Count names (not copied: they must outlive the set); null
// when memory runs out.
NameHashSet *NameHashSetCreate(const char *const *Names, uint32_t Count);
void NameHashSetFree(NameHashSet *Set);

// True when Name is one of the set's names. A null set holds nothing.
bool NameHashSetContains(const NameHashSet *Set, const char *Name);

} // namespace pxc
