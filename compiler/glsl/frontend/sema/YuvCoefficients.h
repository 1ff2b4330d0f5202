//===- YuvCoefficients.h - Colour-space conversions of the YUV built-ins --===//
//
// Shared by the constant folding of rgb_2_yuv and yuv_2_rgb and by their
// code generation, so that folded and generated conversions agree.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

// A conversion of (a, b, c): output k is column0[k] a + column1[k] b +
// column2[k] c + offset[k].
struct YuvCoefficients {
  float column0[3];
  float column1[3];
  float column2[3];
  float offset[3];
};

// Codes 1 to 3 convert YUV to RGB for BT.601 narrow range, BT.601 full
// range and BT.709 narrow range; 7 to 9 convert RGB to YUV for the same.
// Any other code gives the first (code 1).
YuvCoefficients *GetYuvToRgbCoefficients(YuvCoefficients *Out, uint32_t Code);

} // namespace pxc
