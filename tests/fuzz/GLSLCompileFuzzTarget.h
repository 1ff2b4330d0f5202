//===- GLSLCompileFuzzTarget.h - One fuzz input through the GLSL driver ---===//
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxc {
namespace glslfuzz {

// Compiles one input: the first byte chooses the stage (bits 0-2, modulo
// 6), GLSL ES (bit 3), compile only (bit 4, else the whole road to the
// hand-off and a second compile from the intermediate it made) and the
// uninitialised-use warnings (bit 5); the rest, split at NUL bytes, are the
// units. Traps when the compile failed without saying why in its log.
// Returns whether the compile succeeded.
bool compileOneInput(const uint8_t *Data, size_t Size);

} // namespace glslfuzz
} // namespace pxc
