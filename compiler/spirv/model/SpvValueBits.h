//===- SpvValueBits.h - Bit patterns of SPIR-V literal values --*- C++ -*-===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace pxc {

// The exact conversion of half-precision bits to single-precision bits. A
// NaN keeps its sign and its 10 payload bits at the top of the fraction; a
// signalling NaN stays signalling.
uint32_t halfToFloatBits(uint16_t Half);

// The single-precision bits of F rounded to half precision (nearest even).
uint16_t floatToHalfBits(float F);

// Word Index of Text as SPIR-V encodes a literal string: bytes 4i to 4i + 3,
// little-endian, with zero bytes past the end of the text.
uint32_t encodeStringWord(llvm::StringRef Text, uint32_t Index);

} // namespace pxc
