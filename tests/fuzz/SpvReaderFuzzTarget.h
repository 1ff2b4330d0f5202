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

// Compiles the bytes through BILParseStreams with a fixed request of an
// empty pipeline layout, as one stream and as the first of two. The road
// makes no program yet, so any program is wrong; the rest is the
// sanitizers' to judge.
std::string parseOneInput(const uint8_t *Data, size_t Size);

// Runs BILExtractEntryPoint over the bytes: without a name, by the name
// "main" for each stage, stripped and query-only. A failure must leave the
// output fields alone; a success must hand back a module header (none when
// query-only).
std::string extractOneInput(const uint8_t *Data, size_t Size);

} // namespace spvreadfuzz
} // namespace pxc
