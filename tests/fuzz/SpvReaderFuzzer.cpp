//===- SpvReaderFuzzer.cpp - libFuzzer entry of the SPIR-V reader ---------===//
//
// Built by scripts/fuzz-spirv-read.sh with -fsanitize=fuzzer,address; every
// build also replays the target over its seeds (SpvReaderFuzzReplayTest).
//
//===----------------------------------------------------------------------===//
#include "SpvReaderFuzzTarget.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::string Problem = pxc::spvreadfuzz::readOneInput(Data, Size);
  if (!Problem.empty()) {
    std::fprintf(stderr, "SpvBinaryReader: %s\n", Problem.c_str());
    __builtin_trap();
  }
  return 0;
}
