// libFuzzer target: one shader binary as the old binary of updates.
#include "ShaderBinaryFuzzTarget.h"

#include "kld_polyvex.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The back end's context, which the fuzzer does not link: the update never
// asks for one.
extern "C" KLDPolyvexContext *KLDPolyvexCreateContext(uint32_t, KLDAllocCallback, KLDFreeCallback,
                                                      void *, KLDMessageCallback, void *, void *,
                                                      void *) {
  return nullptr;
}
extern "C" int KLDPolyvexDestroyContext(KLDPolyvexContext *) { return -1; }

// With MIVO_WRITE_SEEDS=<dir> the seeds are written there first.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const char *Directory = getenv("MIVO_WRITE_SEEDS");
  if (!Directory)
    return 0;
  int Number = 0;
  for (const std::vector<uint8_t> &Seed : pxc::sbfuzz::shaderBinarySeeds()) {
    std::string Path = std::string(Directory) + "/seed-" + std::to_string(Number++);
    if (FILE *File = fopen(Path.c_str(), "wb")) {
      fwrite(Seed.data(), 1, Seed.size(), File);
      fclose(File);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  pxc::sbfuzz::updateOneBinary(Data, Size);
  return 0;
}
