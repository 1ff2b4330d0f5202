// Vector types: swizzles, conversions, vload/vstore, geometric functions,
// shuffles and relational built-ins over float4, int8, uchar16 and half loads.

kernel void quaternion_rotate(global const float4 *points, global float4 *out, float4 q) {
  size_t i = get_global_id(0);
  float3 v = points[i].xyz;
  float3 u = q.xyz;
  float s = q.w;
  float3 r = 2.0f * dot(u, v) * u + (s * s - dot(u, u)) * v + 2.0f * s * cross(u, v);
  out[i] = (float4)(r, points[i].w);
}

kernel void rgba_to_bgra(global const uchar4 *in, global uchar4 *out) {
  size_t i = get_global_id(0);
  out[i] = in[i].zyxw;
}

kernel void saxpy8(global const float *x, global float *y, float a) {
  size_t i = get_global_id(0);
  float8 xv = vload8(i, x);
  float8 yv = vload8(i, y);
  vstore8(mad(a, xv, yv), i, y);
}

kernel void int_ops(global const int8 *a, global const int8 *b, global int8 *out) {
  size_t i = get_global_id(0);
  int8 x = a[i], y = b[i];
  int8 m = max(x, y) - min(x, y);
  int8 sel = select(x, y, x < y);
  out[i] = (m ^ sel) + rotate(x, (int8)(3)) + (clz(y) << 1) + convert_int8(abs_diff(x, y));
}

kernel void byte_shuffle(global const uchar16 *in, global uchar16 *out) {
  size_t i = get_global_id(0);
  uchar16 mask = (uchar16)(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  out[i] = shuffle(in[i], mask) + add_sat(in[i], (uchar16)(200));
}

kernel void convert_and_pack(global const float4 *in, global ushort4 *out, global int *flags) {
  size_t i = get_global_id(0);
  float4 v = clamp(in[i], 0.0f, 1.0f);
  out[i] = convert_ushort4_sat(v * 65535.0f);
  flags[i] = any(isnan(in[i])) ? 1 : all(in[i] > 0.0f) ? 2 : 0;
}

kernel void half_load(global const half *h, global float4 *out) {
  size_t i = get_global_id(0);
  out[i] = vload_half4(i, h);
}

kernel void normals(global const float3 *a, global const float3 *b, global const float3 *c,
                    global float3 *n) {
  size_t i = get_global_id(0);
  n[i] = fast_normalize(cross(b[i] - a[i], c[i] - a[i]));
}

kernel void distances(global const float2 *p, global float *d, float2 origin) {
  size_t i = get_global_id(0);
  float2 v = p[i] - origin;
  d[i] = length(v) + distance(p[i], origin) * 0.5f + hypot(v.x, v.y) * 0.25f;
}

kernel void long_vectors(global const long2 *a, global ulong2 *out) {
  size_t i = get_global_id(0);
  long2 x = a[i];
  out[i] = convert_ulong2(x * 3 + (x >> 2)) | (ulong2)(1, 2);
}
