//===- SpvCompileFuzzTarget.h - One whole Vulkan compile of fuzz input -*- C++ -*-===//
//
// The body of the whole Vulkan compile's fuzz target, shared by the
// libFuzzer build (scripts/fuzz-spirv-compile.sh) and the replay test that
// every build runs. An input is the module's bytes as they are.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pxc {
namespace spvcompilefuzz {

// Compiles the bytes (whole words, host order) as a driver would, through
// the compile that BILParseStream runs: the first entry point's name and
// stage, and a pipeline layout that covers every DescriptorSet/Binding pair
// the module decorates, as pxc --vulkan builds it. A refusal must come
// with a message; a program must hold a whole instruction list. Returns an
// empty string, or what was wrong; Compiled, when given, receives whether a
// program came back.
std::string compileOneInput(const uint8_t *Data, size_t Size, bool *Compiled = nullptr);

} // namespace spvcompilefuzz
} // namespace pxc
