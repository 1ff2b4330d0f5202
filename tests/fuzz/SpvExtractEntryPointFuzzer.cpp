//===- SpvExtractEntryPointFuzzer.cpp - libFuzzer entry of BILExtractEntryPoint -===//
//
// Built by scripts/fuzz-spirv-read.sh (target "extract"); every build also
// replays the target over the reader's seeds (SpvReaderFuzzReplayTest).
//
//===----------------------------------------------------------------------===//
#include "SpvReaderFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string Problem = pxc::spvreadfuzz::extractOneInput(Data, Size);
  if (!Problem.empty()) {
    std::fprintf(stderr, "BILExtractEntryPoint: %s\n", Problem.c_str());
    __builtin_trap();
  }
  return 0;
}
