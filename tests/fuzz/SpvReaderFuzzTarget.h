//===- SpvReaderFuzzTarget.h - One read of the SPIR-V reader fuzzer -*- C++ -*-===//
//
// The body of the Vulkan SPIR-V reader's fuzz target, shared by the
// libFuzzer build (scripts/fuzz-spirv-read.sh) and the replay test that
// every build runs. An input is the module's bytes as they are.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pxc {
namespace spvreadfuzz {

// Reads the bytes (whole words, host order) into a module and destroys it.
// Checks that a failed read reports an error and a successful one reports
// none. Returns an empty string, or what was wrong; Read, when given,
// receives the read's result.
std::string readOneInput(const uint8_t *Data, size_t Size, bool *Read = nullptr);

} // namespace spvreadfuzz
} // namespace pxc
