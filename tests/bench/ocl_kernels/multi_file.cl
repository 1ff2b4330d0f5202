// A program split over headers, as applications ship them: the kernels
// reach their helpers through quoted includes beside this file.
#include "multi_file/pixel_ops.h"
#include "multi_file/pixel_types.h"

kernel void box_blur(global const uchar *src, global uchar *dst, image_shape s) {
  const int x = get_global_id(0), y = get_global_id(1);
  if (x < s.width && y < s.height)
    dst[pixel_index(s, x, y)] = box3(src, s, x, y);
}

kernel void threshold(global const uchar *src, global uchar *dst, image_shape s, uchar level) {
  const int x = get_global_id(0), y = get_global_id(1);
  if (x < s.width && y < s.height) {
    const int at = pixel_index(s, x, y);
    dst[at] = src[at] >= level ? 255 : 0;
  }
}
