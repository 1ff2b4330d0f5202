// Image kernels: a read-only and a write-only 2D image and a sampler
// constant, which Kernel modules keep as the OpenCL image types.
constant sampler_t nearest = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;

kernel void copy_scaled(read_only image2d_t in, write_only image2d_t out, float scale) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float4 v = read_imagef(in, nearest, p) * scale;
  write_imagef(out, p, v);
  int2 size = get_image_dim(in);
  if (p.x == 0 && p.y == 0)
    write_imagef(out, size - 1, (float4)(0.0f));
}
