//===- ShaderBinaryFuzzTarget.h - Shader binaries from outside --*- C++ -*-===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pxc {
namespace sbfuzz {

// Runs one binary through validation, the general-information and
// program-data readers, the reading and decoding of every shader's
// intermediate, and the unpacking of its compiled shaders. The size and hash in the header are made
// right first, so that mutations get past the hash check. Traps when a reader hands out memory on
// failure or keeps any at the end. Returns the number of intermediates decoded.
uint32_t readOneBinary(const uint8_t *Data, size_t Size);

// Binaries from the writer: headers of both types, shaders with and
// without intermediates, program data and a linked-program list; then
// whole binaries of hand-built programs, with linked entries and variants.
std::vector<std::vector<uint8_t>> shaderBinarySeeds();

// Runs one binary, as the old binary, through both modes of the update
// and the removal of linked entries. Traps on leaks, and when a result of
// a valid old binary does not validate. Returns the number of updates and
// removals that succeeded.
uint32_t updateOneBinary(const uint8_t *Data, size_t Size);

} // namespace sbfuzz
} // namespace pxc
