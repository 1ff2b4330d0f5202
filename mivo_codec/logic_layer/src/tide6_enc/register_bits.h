// Bit fields of 32-bit register words, bit 0 the least significant.
#pragma once

#include <cstdint>

namespace tide6 {

constexpr uint32_t FieldMask(unsigned width) {
  return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

// Replaces bits [first, first + width) of word with the low bits of value.
inline void PutBits(uint32_t &word, unsigned first, unsigned width, uint32_t value) {
  const uint32_t mask = FieldMask(width) << first;
  word = (word & ~mask) | ((value << first) & mask);
}

constexpr uint32_t GetBits(uint32_t word, unsigned first, unsigned width) {
  return (word >> first) & FieldMask(width);
}

} // namespace tide6
