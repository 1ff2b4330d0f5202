//===- PXSwizzles.h - Swizzles and write masks of the writer ----*- C++ -*-===//
//
// A swizzle holds four 3-bit lane selectors (lane i in bits 3i..3i+2,
// values 0..3 for x, y, z, w). These are the swizzles the writer builds and
// the conversions the emission applies to them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

// The swizzle of a new register of Count components starting at lane x:
// x, x y, x y z (z repeated), x y z w for four or more.
uint16_t swizzleForCount(uint32_t Count);

// Lane (0..3) repeated in all four selectors: 0, 585, 1170, 1755.
uint16_t replicatedSwizzle(unsigned Lane);

// The lane a replicated swizzle selects (585 gives 1, 1170 gives 2, 1755
// gives 3); 0 for any other swizzle.
unsigned laneOfReplicatedSwizzle(uint16_t Swizzle);

// The lanes from First on, wrapping: (s, s+1, s+2, s+3) for four or more
// components, (s, s+1, s+2, s) for three, (s, s+1, s, s+1) for two,
// (s, s, s, s) for one.
uint16_t rotatedSwizzle(unsigned First, uint32_t Count);

// The swizzle of one four-lane slice of an operand whose first component
// sits in lane FirstLane and which has Remaining (1..4) components from the
// slice on. A slice starting in lane 3 reads w only.
uint16_t sliceSwizzle(unsigned FirstLane, unsigned Remaining);

// The set of lanes the four selectors name, bit i for lane i.
uint8_t swizzleToWriteMask(uint16_t Swizzle);

} // namespace pxc
