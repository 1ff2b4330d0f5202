//===- GLSLRoadFuzzTarget.h - One fuzz input over the whole GLSL road -----===//
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxc {
namespace glslfuzz {

// One shader through the graphics driver's compile entry, the stand-in back
// end behind it. Input: a flag byte (bits 0-2 the stage modulo 6, bit 3 ES,
// bit 5 the parse flag, bit 6 eight option bytes follow, bit 7 compile
// again from the returned intermediate with one byte changed), then up to
// four source units separated by NUL bytes. Traps when the module fails the
// verifier at any of the driver's points, or a failed compile's log is
// empty. Returns whether the (last) compile succeeded.
bool compileOneRoadInput(const uint8_t *Data, size_t Size);

} // namespace glslfuzz
} // namespace pxc
