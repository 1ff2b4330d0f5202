//===- OCLCompileFuzzer.cpp - libFuzzer entry of the OpenCL compile -------===//
//
// Built by scripts/fuzz-ocl.sh with -fsanitize=fuzzer,address; every build
// also replays the target over seeded mutations (OCLCompileFuzzReplayTest).
//
//===----------------------------------------------------------------------===//
#include "OCLCompileFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string Problem = pxc::oclfuzz::compileOneInput(Data, Size);
  if (!Problem.empty()) {
    std::fprintf(stderr, "OCLCompileProgram: %s\n", Problem.c_str());
    __builtin_trap();
  }
  return 0;
}
