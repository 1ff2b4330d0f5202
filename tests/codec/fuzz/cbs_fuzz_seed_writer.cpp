// Writes the fuzz seeds into a corpus folder, one file each:
//   cbs_fuzz_seed_writer <folder>
// scripts/fuzz-codec.sh builds and runs it.
#include <cstdio>

#include "cbs_fuzz_seeds.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  for (const CbsFuzzSeed &seed : CbsFuzzSeeds()) {
    std::string path = std::string(argv[1]) + "/seed_" + seed.name;
    FILE *file = fopen(path.c_str(), "wb");
    if (!file || fwrite(seed.nal.data(), 1, seed.nal.size(), file) != seed.nal.size() ||
        fclose(file) != 0) {
      perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
