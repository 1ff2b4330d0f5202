#version 430
layout(local_size_x = 32) in;
layout(std430, binding = 0) buffer Values { float values[]; } source;
layout(std430, binding = 1) buffer Sums { float sums[]; } target;
shared float partial[32];
void main() {
  partial[gl_LocalInvocationIndex] = source.values[gl_GlobalInvocationID.x];
  barrier();
  if (gl_LocalInvocationIndex == 0u) {
    float total = 0.0;
    for (int k = 0; k < 32; ++k)
      total += partial[k];
    target.sums[gl_WorkGroupID.x] = total;
  }
}
