//===- GLSLRoadFuzzTarget.h - One fuzz input over the whole GLSL road -----===//
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxc {
namespace glslfuzz {

// The GLSL compile fuzz target's input (GLSLCompileFuzzTarget.h) with the IR
// generation registered and the compile-only bit cleared, so that every
// accepted shader goes through the module driver and both pipelines. Traps
// also when the module fails the verifier at any of the driver's points.
// Returns whether the compile succeeded.
bool compileOneRoadInput(const uint8_t *Data, size_t Size);

} // namespace glslfuzz
} // namespace pxc
