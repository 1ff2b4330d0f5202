// libFuzzer target: a damaged intermediate module part read back.
#include "GLSLIntermediateFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  pxc::glslfuzz::readOneIntermediateInput(Data, Size);
  return 0;
}
