//===- OCLSPIRVBuildFuzzTarget.h - One SPIR-V build of the fuzzer -*- C++ -*-===//
//
// The body of the SPIR-V build fuzz target, shared by the libFuzzer build
// (scripts/fuzz-ocl-spirv.sh) and the replay test that every build runs.
// An input is the module's bytes as they are.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pxc {
namespace spvbuildfuzz {

// Builds the bytes with OCLBuildProgram as a SPIR-V executable, finalises
// every kernel of a successful build, releases the program, and asks
// OCLGetSPIRVSpecConstInfo about the same bytes. Checks: documented
// statuses, a log on failure, the query's status 0 with no entries on a
// count of 0. Returns an empty string, or what was wrong; Status, when given,
// receives the build's status.
std::string buildOneInput(const uint8_t *Data, size_t Size, int *Status = nullptr);

} // namespace spvbuildfuzz
} // namespace pxc
