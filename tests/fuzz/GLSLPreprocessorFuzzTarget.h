//===- GLSLPreprocessorFuzzTarget.h - One input through the preprocessor ---===//
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxc {
namespace glslppfuzz {

// Scans, preprocesses and classifies one input: bit 0 of the first byte
// selects GLSL ES and bit 1 the dump callback; the rest, split at the first
// NUL, is two strings of one unit. Traps when running out of memory left the
// log empty.
void preprocessOneInput(const uint8_t *Data, size_t Size);

} // namespace glslppfuzz
} // namespace pxc
