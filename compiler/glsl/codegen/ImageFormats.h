//===- ImageFormats.h - Back-end pixel formats of GLSL image formats ------===//
//
// An image declared with a format layout qualifier (rgba8, r32ui, ...)
// carries the back end's pack-format word of that format in its value.
// The GLSL format id (the front end's layout-qualifier id, 36 to 80) maps
// to the back end's pair of pixel format and format class, which the back
// end's KLDPolyvexPixToPackFormat turns into the word.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

// Format classes of the back end.
enum ImageFormatClass : int32_t {
  IFC_None = -1,
  IFC_Float = 0, // floating-point and normalised formats
  IFC_Signed = 4,
  IFC_Unsigned = 5,
};

// The pair of a GLSL image format id; PixelFormat 0 and FormatClass
// IFC_None for an id that names no image format. True when found.
bool getImageFormatCode(uint32_t FormatId, uint32_t &PixelFormat, int32_t &FormatClass);

// The pack-format word of a GLSL image format id, or none (false).
bool getImagePackFormat(uint32_t FormatId, uint32_t &PackFormat);

} // namespace pxc
