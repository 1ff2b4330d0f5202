// libFuzzer target: one shader over the whole GLSL road.
#include "GLSLRoadFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  pxc::glslfuzz::compileOneRoadInput(Data, Size);
  return 0;
}
