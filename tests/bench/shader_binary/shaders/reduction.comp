#version 310 es
// A work-group sum and histogram over a buffer: shared memory, barriers,
// a loop of halving strides and atomics.
layout(local_size_x = 64) in;
layout(std430, binding = 0) readonly buffer Input { float values[]; } source;
layout(std430, binding = 1) buffer Output { uint histogram[16]; float sums[]; } result;
uniform float scale;
shared float partial[64];

uint bucketOf(float v) { return uint(clamp(v * scale, 0.0, 15.0)); }

void main() {
  uint local = gl_LocalInvocationIndex;
  uint index = gl_GlobalInvocationID.x;
  float v = source.values[index];
  atomicAdd(result.histogram[bucketOf(v)], 1u);
  partial[local] = v;
  barrier();
  for (uint stride = 32u; stride > 0u; stride >>= 1) {
    if (local < stride)
      partial[local] += partial[local + stride];
    barrier();
  }
  if (local == 0u)
    result.sums[gl_WorkGroupID.x] = partial[0];
}
