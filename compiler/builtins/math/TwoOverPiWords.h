//===- TwoOverPiWords.h - Bits of 2/pi for the trigonometric reduction ----===//
#pragma once

#include <cstdint>

namespace pxc {

// The first 192 fraction bits of 2/pi (0.A2F9836E...), least significant
// 32-bit word first: word 5 holds the leading bits.
extern const uint32_t TwoOverPiWords[6];

} // namespace pxc
