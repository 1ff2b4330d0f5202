// Image processing: a separable Gaussian blur, a Sobel edge detector and a
// bilinear resize over 2D images with samplers, plus a 3D volume slice.

constant sampler_t clampNearest =
    CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
constant sampler_t clampLinear =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_LINEAR;

#define RADIUS 4

kernel void blur_horizontal(read_only image2d_t src, write_only image2d_t dst,
                            constant float *weights) {
  int2 pos = (int2)(get_global_id(0), get_global_id(1));
  if (pos.x >= get_image_width(dst) || pos.y >= get_image_height(dst))
    return;
  float4 sum = (float4)(0.0f);
  for (int i = -RADIUS; i <= RADIUS; ++i)
    sum += weights[i + RADIUS] * read_imagef(src, clampNearest, pos + (int2)(i, 0));
  write_imagef(dst, pos, sum);
}

kernel void blur_vertical(read_only image2d_t src, write_only image2d_t dst,
                          constant float *weights) {
  int2 pos = (int2)(get_global_id(0), get_global_id(1));
  if (pos.x >= get_image_width(dst) || pos.y >= get_image_height(dst))
    return;
  float4 sum = (float4)(0.0f);
  for (int i = -RADIUS; i <= RADIUS; ++i)
    sum += weights[i + RADIUS] * read_imagef(src, clampNearest, pos + (int2)(0, i));
  write_imagef(dst, pos, sum);
}

float luminance(float4 c) { return dot(c.xyz, (float3)(0.2126f, 0.7152f, 0.0722f)); }

kernel void sobel(read_only image2d_t src, write_only image2d_t dst, float threshold) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float l[3][3];
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      l[dy + 1][dx + 1] = luminance(read_imagef(src, clampNearest, p + (int2)(dx, dy)));
  float gx = -l[0][0] - 2.0f * l[1][0] - l[2][0] + l[0][2] + 2.0f * l[1][2] + l[2][2];
  float gy = -l[0][0] - 2.0f * l[0][1] - l[0][2] + l[2][0] + 2.0f * l[2][1] + l[2][2];
  float g = sqrt(gx * gx + gy * gy);
  float edge = g > threshold ? 1.0f : 0.0f;
  write_imagef(dst, p, (float4)(edge, edge, edge, 1.0f));
}

kernel void resize_bilinear(read_only image2d_t src, write_only image2d_t dst) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  int2 size = get_image_dim(dst);
  if (p.x >= size.x || p.y >= size.y)
    return;
  float2 uv = ((float2)(p.x, p.y) + 0.5f) / (float2)(size.x, size.y);
  write_imagef(dst, p, read_imagef(src, clampLinear, uv));
}

kernel void histogram_u8(read_only image2d_t src, global uint *bins) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  uint4 texel = read_imageui(src, clampNearest, p);
  atomic_inc(&bins[texel.x & 255]);
}

kernel void volume_slice(read_only image3d_t volume, write_only image2d_t slice, float depth,
                         sampler_t s) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float4 coord = (float4)((float)p.x, (float)p.y, depth, 0.0f);
  float4 v = read_imagef(volume, s, coord);
  write_imagef(slice, p, (float4)(v.x, v.x, v.x, 1.0f));
}

kernel void to_int_image(read_only image2d_t src, write_only image2d_t dst) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float4 c = read_imagef(src, clampNearest, p);
  write_imagei(dst, p, convert_int4_sat_rte(c * 127.0f));
}
