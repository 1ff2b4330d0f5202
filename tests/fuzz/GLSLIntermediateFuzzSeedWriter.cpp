//===- GLSLIntermediateFuzzSeedWriter.cpp - Write the intermediate seeds --===//
//
// GLSLIntermediateFuzzSeedWriter <corpus-dir>: writes the real input of
// every shader of the intermediate fuzz target as one file, for
// scripts/fuzz-glsl-intermediate.sh. The images are this build's own.
//
//===----------------------------------------------------------------------===//
#include "GLSLIntermediateFuzzTarget.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int Argc, char **Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus-dir>\n", Argv[0]);
    return 1;
  }
  using namespace pxc::glslfuzz;
  for (unsigned S = 0; S < intermediateShaderCount(); ++S) {
    std::vector<uint8_t> Seed = intermediateSeed(S);
    if (Seed.size() < 2) {
      std::fprintf(stderr, "shader %u wrote no intermediate\n", S);
      return 1;
    }
    std::string Path = std::string(Argv[1]) + "/seed-" + std::to_string(S);
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char *>(Seed.data()), std::streamsize(Seed.size()));
    if (!Out) {
      std::fprintf(stderr, "cannot write %s\n", Path.c_str());
      return 1;
    }
  }
  std::printf("%u seeds\n", intermediateShaderCount());
  return 0;
}
