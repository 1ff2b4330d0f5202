/*
 * Averages a pixel's 3x3 neighbourhood in OpenCL C; coordinates are clamped to the image first, so
 * border pixels count edge samples more than once.
 */
#ifndef PIXEL_OPS_H
#define PIXEL_OPS_H

#include "pixel_types.h"

inline int pixel_index(image_shape s, int x, int y) {
  x = clamp(x, 0, s.width - 1);
  y = clamp(y, 0, s.height - 1);
  return y * s.stride + x;
}

inline uchar box3(global const uchar *src, image_shape s, int x, int y) {
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      sum += src[pixel_index(s, x + dx, y + dy)];
  return (uchar)CLAMP_TO_BYTE(sum / 9);
}

#endif
