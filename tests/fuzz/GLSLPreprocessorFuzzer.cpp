// libFuzzer target: scan, preprocess and classify one or two source units.
#include "GLSLPreprocessorFuzzTarget.h"

#include "kld_polyvex.h"

// The platform layer, which the fuzzer does not link: the target makes its
// own state and never asks for a back-end context.
extern "C" void KLDSRVDebugPrintf(unsigned, const char *, unsigned, const char *, ...) {}
extern "C" KLDPolyvexContext *KLDPolyvexCreateContext(uint32_t, KLDAllocCallback, KLDFreeCallback,
                                                      void *, KLDMessageCallback, void *, void *,
                                                      void *) {
  return nullptr;
}
extern "C" int KLDPolyvexDestroyContext(KLDPolyvexContext *) { return -1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  pxc::glslppfuzz::preprocessOneInput(Data, Size);
  return 0;
}
