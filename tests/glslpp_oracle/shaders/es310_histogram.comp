#version 310 es
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) buffer Histogram { uint bins[]; };
layout(binding = 0, offset = 0) uniform atomic_uint total;
void main() {
  uint i = gl_GlobalInvocationID.x;
  bins[i] = bins[i] + 1u;
}
