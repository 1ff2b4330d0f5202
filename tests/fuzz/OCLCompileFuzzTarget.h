//===- OCLCompileFuzzTarget.h - One compile of the fuzzer -------*- C++ -*-===//
//
// The body of the OpenCL compile fuzz target, shared by the libFuzzer build
// (scripts/fuzz-ocl.sh) and the replay test that every build runs.
//
// An input is one flag byte, then the option string, a NUL and the OpenCL C
// source. Flag bit 0 asks for a 32-bit device, bit 1 for fp64, bit 2 hands
// the compile a caller header "fuzz_common.h". Without a NUL the whole rest
// is the source and the request has no option string.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pxc {
namespace oclfuzz {

// Compiles one input and checks what the entry left: a documented status; on
// failure a non-empty log of its own and the caller's record otherwise
// untouched; on success bitcode that parses and verifies. Frees everything
// the entry stored. Returns an empty string, or what was wrong; Status, when
// given, receives the entry's status (-1 for an empty input).
std::string compileOneInput(const uint8_t *Data, size_t Size, int *Status = nullptr);

// An input in the format above.
std::string makeInput(uint8_t Flags, const std::string &Options, const std::string &Source);

} // namespace oclfuzz
} // namespace pxc
