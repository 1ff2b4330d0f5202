// Seed units of the SPS parser's fuzz target: valid units, and units that
// are each refused for one reason. The replay test mutates them and
// scripts/fuzz-codec.sh starts libFuzzer's corpus from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CbsFuzzSeed {
  std::string name; // also the corpus file name
  std::vector<uint8_t> nal;
  bool valid; // whether the parser accepts the unit as it is
};

std::vector<CbsFuzzSeed> CbsFuzzSeeds();
