//===- OCLCompileFuzzSeedWriter.cpp - Write the fuzz seed corpus ----------===//
//
// OCLCompileFuzzSeedWriter <kernel-dir> <corpus-dir>: writes each seed of
// OCLCompileFuzzSeeds.h as one file, for scripts/fuzz-ocl.sh.
//
//===----------------------------------------------------------------------===//
#include "OCLCompileFuzzSeeds.h"

#include <cstdio>
#include <fstream>

int main(int Argc, char **Argv) {
  if (Argc != 3) {
    std::fprintf(stderr, "usage: %s <kernel-dir> <corpus-dir>\n", Argv[0]);
    return 1;
  }
  unsigned Index = 0;
  for (const pxc::oclfuzz::FuzzSeed &Seed : pxc::oclfuzz::makeFuzzSeeds(Argv[1])) {
    std::string Path = std::string(Argv[2]) + "/seed-" + std::to_string(Index++);
    std::ofstream Out(Path, std::ios::binary);
    Out << Seed.Input;
    if (!Out) {
      std::fprintf(stderr, "cannot write %s\n", Path.c_str());
      return 1;
    }
  }
  std::printf("%u seeds\n", Index);
  return 0;
}
