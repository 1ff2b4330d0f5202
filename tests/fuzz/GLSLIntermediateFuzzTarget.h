//===- GLSLIntermediateFuzzTarget.h - Damaged intermediates read back -----===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pxc {
namespace glslfuzz {

// The shaders whose intermediates the target reads.
unsigned intermediateShaderCount();

// A real input: the shader's number, then the module part of the
// intermediate its compile from sources writes.
std::vector<uint8_t> intermediateSeed(unsigned Shader);

// Reads one input: the first byte chooses the shader (modulo the count),
// the rest replaces the module part of that shader's intermediate, which a
// compile then reads from its tokens alone. Traps when the compile failed
// without saying why in its log, when the module fails the verifier at any
// point of the driver, and when the compile replaced or changed the
// supplied record (a damaged image stores nothing). Returns whether the
// compile succeeded.
bool readOneIntermediateInput(const uint8_t *Data, size_t Size);

} // namespace glslfuzz
} // namespace pxc
