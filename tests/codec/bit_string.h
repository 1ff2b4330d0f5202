// Helpers for comparing written streams as strings of '0' and '1'.
#pragma once

#include <string>

#include "cbs/bitstream.h"

inline std::string BitString(const BitstreamOperate &stream) {
  std::string bits;
  for (int i = 0; i < stream.bit_position; ++i)
    bits += ((stream.buffer[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return bits;
}

// Drops the blanks used to group bits in expectations.
inline std::string Bits(std::string text) {
  std::string bits;
  for (char c : text)
    if (c == '0' || c == '1')
      bits += c;
  return bits;
}

// Owns the buffer of a writer object for the length of a test.
template <typename Writer> struct Owned : Writer {
  ~Owned() { free(this->buffer); }
};
