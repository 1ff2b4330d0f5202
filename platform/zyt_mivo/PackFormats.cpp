//===- PackFormats.cpp - Pack-format words of image formats ---------------===//
//
// The stand-in's pack format keeps the pixel format in the low half and the
// format class in the high half, as kld_polyvex.h documents.
//
//===----------------------------------------------------------------------===//

#include "kld_polyvex.h"

extern "C" uint32_t KLDPolyvexPixToPackFormat(uint32_t pixelFormat, uint32_t formatClass) {
  return ((formatClass & 0xFFFFu) << 16) | (pixelFormat & 0xFFFFu);
}
