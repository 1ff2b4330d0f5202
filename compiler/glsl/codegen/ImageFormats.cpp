//===- ImageFormats.cpp - Back-end pixel formats of GLSL image formats ----===//

#include "glsl/codegen/ImageFormats.h"

#include "kld_polyvex.h"

#include <iterator>

namespace pxc {

namespace {

struct ImageFormatRow {
  uint32_t formatId;
  uint32_t pixelFormat;
  int32_t formatClass;
};

// By GLSL format id; 49 to 54 (rgb8, rgb565, srgb8_a8, rgb5_a1, rgba4,
// rgb16f) are no image formats.
constexpr ImageFormatRow ImageFormatRows[] = {
    {36, 2, IFC_Float},     // rgba32f
    {37, 10, IFC_Float},    // rgba16f
    {38, 53, IFC_Float},    // r32f
    {39, 3, IFC_Unsigned},  // rgba32ui
    {40, 12, IFC_Unsigned}, // rgba16ui
    {41, 34, IFC_Unsigned}, // rgba8ui
    {42, 54, IFC_Unsigned}, // r32ui
    {43, 4, IFC_Signed},    // rgba32i
    {44, 14, IFC_Signed},   // rgba16i
    {45, 36, IFC_Signed},   // rgba8i
    {46, 55, IFC_Signed},   // r32i
    {47, 11, IFC_Float},    // rgba16
    {48, 32, IFC_Float},    // rgba8
    {55, 13, IFC_Float},    // rgba16_snorm
    {56, 35, IFC_Float},    // rgba8_snorm
    {57, 69, IFC_Float},    // r16f
    {58, 77, IFC_Float},    // r8
    {59, 17, IFC_Float},    // rg32f
    {60, 46, IFC_Float},    // rg16f
    {61, 27, IFC_Float},    // r11f_g11f_b10f
    {62, 26, IFC_Unsigned}, // rgb10_a2ui
    {63, 18, IFC_Unsigned}, // rg32ui
    {64, 48, IFC_Unsigned}, // rg16ui
    {65, 65, IFC_Unsigned}, // rg8ui
    {66, 73, IFC_Unsigned}, // r16ui
    {67, 79, IFC_Unsigned}, // r8ui
    {68, 19, IFC_Signed},   // rg32i
    {69, 50, IFC_Signed},   // rg16i
    {70, 67, IFC_Signed},   // rg8i
    {71, 75, IFC_Signed},   // r16i
    {72, 81, IFC_Signed},   // r8i
    {73, 25, IFC_Float},    // rgb10_a2
    {74, 47, IFC_Float},    // rg16
    {75, 63, IFC_Float},    // rg8
    {76, 72, IFC_Float},    // r16
    {77, 49, IFC_Float},    // rg16_snorm
    {78, 66, IFC_Float},    // rg8_snorm
    {79, 74, IFC_Float},    // r16_snorm
    {80, 80, IFC_Float},    // r8_snorm
};
static_assert(std::size(ImageFormatRows) == 39, "every image format has its row");

} // namespace

bool getImageFormatCode(uint32_t FormatId, uint32_t &PixelFormat, int32_t &FormatClass) {
  PixelFormat = 0;
  FormatClass = IFC_None;
  for (const ImageFormatRow &Row : ImageFormatRows)
    if (Row.formatId == FormatId) {
      PixelFormat = Row.pixelFormat;
      FormatClass = Row.formatClass;
      return true;
    }
  return false;
}

bool getImagePackFormat(uint32_t FormatId, uint32_t &PackFormat) {
  uint32_t PixelFormat = 0;
  int32_t FormatClass = IFC_None;
  if (!getImageFormatCode(FormatId, PixelFormat, FormatClass))
    return false;
  PackFormat = KLDPolyvexPixToPackFormat(PixelFormat, uint32_t(FormatClass));
  return true;
}

} // namespace pxc
