// OpenCL.std calls of a kernel: math with fmod followed by copysign,
// integer built-ins, vector geometry and conversions, a work-group
// barrier around local memory, and atomics on global and local memory.
kernel void math(global float *out, global const float4 *in, float b) {
  size_t i = get_global_id(0);
  float4 v = in[i];
  float r = fmod(v.x, b);
  out[i] = copysign(r, v.y) + sqrt(fabs(v.z)) + exp(v.w) + mad(v.x, v.y, b) +
           clamp(v.z, 0.0f, 1.0f) + native_sin(b) + fmin(v.x, v.w);
}

kernel void integers(global int *out, global const uint *in, int s) {
  size_t i = get_global_id(0);
  uint u = in[i];
  out[i] = popcount(u) + clz(u) + rotate(s, 3) + abs(s) + mul_hi(s, 7) + add_sat(s, 100) +
           max(s, (int)u) + (int)(u % 5u) + s % 3;
}

kernel void vectors(global float4 *data, local float *tile) {
  size_t i = get_global_id(0), l = get_local_id(0);
  float4 v = data[i];
  tile[l] = dot(v, v) + length(v.xyz);
  barrier(CLK_LOCAL_MEM_FENCE);
  data[i] = normalize(v) * tile[(l + 1) % get_local_size(0)] + convert_float4(convert_int4_sat_rtz(v));
}

kernel void counters(global int *counts, global const uint *keys, local int *hist) {
  size_t i = get_global_id(0);
  atomic_inc(&hist[keys[i] & 15]);
  barrier(CLK_LOCAL_MEM_FENCE);
  atomic_add(&counts[get_local_id(0) & 15], hist[get_local_id(0) & 15]);
  atomic_cmpxchg(&counts[16], 0, 1);
  atomic_max(&counts[17], (int)keys[i]);
}
