//===- TypeClassRanks.h - Orders of GLSL types by their class -------------===//
//
// Two fixed rankings of the front end's type specifiers: the member order
// the type translator lays plain structs out in, and the global order the
// module finisher sorts the interface variables of some address spaces by.
// Lower ranks sort first; a type neither table lists (struct, bool, the
// opaque types) has rank 0 in both.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

unsigned memberOrderRank(uint32_t TypeSpecifier);
unsigned globalOrderRank(uint32_t TypeSpecifier);

// Less-than of the member order: A and B hold the member's type specifier in
// their upper 32 bits.
bool compareMemberOrder(uint64_t A, uint64_t B);

// -1, 0 or 1 as A's global-order rank is below, equal to or above B's.
int32_t compareTypeClassRank(uint32_t TypeSpecifierA, uint32_t TypeSpecifierB);

} // namespace pxc
