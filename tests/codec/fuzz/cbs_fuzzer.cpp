// libFuzzer entry: scripts/fuzz-codec.sh builds and runs it.
#include <cstdlib>

#include "cbs_fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("VPU_LOG_LEVEL", "-1", 1); // refused inputs would log at every run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CbsFuzzOne(data, size);
  return 0;
}
