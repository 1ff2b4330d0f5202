/*
 * Image size with a row stride in elements, and a byte clamp.
 */
#ifndef PIXEL_TYPES_H
#define PIXEL_TYPES_H

typedef struct {
  int width;
  int height;
  int stride;
} image_shape;

#define CLAMP_TO_BYTE(v) clamp((v), 0, 255)

#endif
