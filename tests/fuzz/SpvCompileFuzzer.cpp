//===- SpvCompileFuzzer.cpp - libFuzzer entry of the whole Vulkan compile ---===//
//
// Built by scripts/fuzz-spirv-compile.sh; every build replays the target
// over the sweep's modules and the saved findings (SpvCompileFuzzReplayTest).
//
//===----------------------------------------------------------------------===//
#include "SpvCompileFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string Problem = pxc::spvcompilefuzz::compileOneInput(Data, Size);
  if (!Problem.empty()) {
    std::fprintf(stderr, "Vulkan compile: %s\n", Problem.c_str());
    __builtin_trap();
  }
  return 0;
}
