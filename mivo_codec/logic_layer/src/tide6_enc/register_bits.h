// Bit fields of 32-bit register words, bit 0 the least significant, and
// the roundings their sizes are made with.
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

// ceil(a / b), and a rounded up and down to a multiple of b.
constexpr uint32_t CeilDiv(uint32_t a, uint32_t b) { return (a + b - 1) / b; }
constexpr uint32_t AlignUp(uint32_t a, uint32_t b) { return CeilDiv(a, b) * b; }
constexpr uint32_t AlignDown(uint32_t a, uint32_t b) { return a / b * b; }

} // namespace tide6
