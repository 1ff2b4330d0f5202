//===- OCLSPIRVBuildFuzzer.cpp - libFuzzer entry of the SPIR-V build ------===//
//
// Built by scripts/fuzz-ocl-spirv.sh with -fsanitize=fuzzer,address; every
// build also replays the target over its seeds (OCLSPIRVBuildFuzzReplayTest).
//
//===----------------------------------------------------------------------===//
#include "OCLSPIRVBuildFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string Problem = pxc::spvbuildfuzz::buildOneInput(Data, Size);
  if (!Problem.empty()) {
    std::fprintf(stderr, "OCLBuildProgram (SPIR-V): %s\n", Problem.c_str());
    __builtin_trap();
  }
  return 0;
}
