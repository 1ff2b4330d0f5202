// Image reads of 2-D and 3-D images, a write to a 2-D array, image
// queries and sub-group votes and broadcasts, from source through the
// pipeline.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

kernel void images(read_only image2d_t src, write_only image2d_array_t dst, sampler_t s,
                   read_only image3d_t vol, global int *out) {
  int2 p = (int2)(get_global_id(0), get_global_id(1));
  float4 c = read_imagef(src, s, (float2)(p.x, p.y));
  float4 d = read_imagef(vol, s, (float4)(0.5f, 0.5f, 0.5f, 0.0f));
  write_imagef(dst, (int4)(p.x, p.y, 0, 0), c + d);
  out[0] = get_image_width(src) + get_image_height(vol) + get_image_channel_order(src) +
           (int)get_image_array_size(dst) + sub_group_any(p.x > 2) + sub_group_broadcast(p.y, 1);
}
