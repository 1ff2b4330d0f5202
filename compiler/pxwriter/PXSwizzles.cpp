//===- PXSwizzles.cpp - Swizzles and write masks of the writer ------------===//

#include "pxwriter/PXSwizzles.h"

#include <algorithm>

namespace pxc {

namespace {

// Packs lane choices into 16-bit swizzles and reads them back. The swizzles returned here come
// from this packer, directly or through the constant slice table; for example (0, 1, 2, 3) packs
// to 0 + 8 + 128 + 1536 = 1672. Lane arguments are masked to 0..3, so that each selector stays
// inside its 3 bits.
constexpr uint16_t lanes(unsigned X, unsigned Y, unsigned Z, unsigned W) {
  return static_cast<uint16_t>(X | Y << 3 | Z << 6 | W << 9);
}

// Slice swizzles by first lane (rows) and remaining components 1..4
// (columns).
constexpr uint16_t SliceSwizzles[4][4] = {
    {lanes(0, 0, 0, 0), lanes(0, 1, 0, 1), lanes(0, 1, 2, 0), lanes(0, 1, 2, 3)},
    {lanes(1, 1, 1, 1), lanes(1, 2, 1, 2), lanes(1, 2, 3, 1), lanes(1, 2, 3, 3)},
    {lanes(2, 2, 2, 2), lanes(2, 3, 2, 3), lanes(2, 3, 3, 2), lanes(2, 3, 3, 3)},
    {lanes(3, 3, 3, 3), lanes(3, 3, 3, 3), lanes(3, 3, 3, 3), lanes(3, 3, 3, 3)},
};
static_assert(SliceSwizzles[0][3] == 1672 && SliceSwizzles[1][1] == 1105 &&
                  SliceSwizzles[1][2] == 721 && SliceSwizzles[2][2] == 1242,
              "slice swizzle table");

} // namespace

uint16_t swizzleForCount(uint32_t Count) {
  switch (Count) {
  case 1:
    return lanes(0, 0, 0, 0);
  case 2:
    return lanes(0, 1, 0, 1);
  case 3:
    return lanes(0, 1, 2, 2);
  default:
    return lanes(0, 1, 2, 3);
  }
}

uint16_t replicatedSwizzle(unsigned Lane) {
  Lane &= 3;
  return lanes(Lane, Lane, Lane, Lane);
}

unsigned laneOfReplicatedSwizzle(uint16_t Swizzle) {
  // The loop starts at 1 because lane 0 and no match give the same answer.
  for (unsigned Lane = 1; Lane < 4; ++Lane)
    if (Swizzle == replicatedSwizzle(Lane))
      return Lane;
  return 0;
}

uint16_t rotatedSwizzle(unsigned First, uint32_t Count) {
  unsigned S = First & 3;
  auto L = [S](unsigned I) { return (S + I) & 3; };
  switch (Count) {
  case 0:
  case 1:
    return lanes(L(0), L(0), L(0), L(0));
  case 2:
    return lanes(L(0), L(1), L(0), L(1));
  case 3:
    return lanes(L(0), L(1), L(2), L(0));
  default:
    return lanes(L(0), L(1), L(2), L(3));
  }
}

uint16_t sliceSwizzle(unsigned FirstLane, unsigned Remaining) {
  // Zero would make Remaining - 1 wrap and index outside the row, so it counts as 1; 6 counts as
  // 4.
  Remaining = std::clamp(Remaining, 1u, 4u);
  return SliceSwizzles[FirstLane & 3][Remaining - 1];
}

uint8_t swizzleToWriteMask(uint16_t Swizzle) {
  uint8_t Mask = 0;
  // A lane named twice sets its bit once: 585 (y four times) gives 2, 1672 gives 15.
  for (unsigned Lane = 0; Lane < 4; ++Lane)
    Mask |= static_cast<uint8_t>(1u << ((Swizzle >> (3 * Lane)) & 3));
  return Mask;
}

} // namespace pxc
