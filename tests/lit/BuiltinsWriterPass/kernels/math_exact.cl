// Every OpenCL name of the one-intrinsic, logarithm, rounding, exponent,
// neighbour and remainder families, on scalars and vectors of float, double
// and half, under OpenCL C 1.2 and 2.0: nothing stays pending or declared,
// the module verifies and a second run of the pass changes nothing.
// RUN: %pending_builtins -S -o %t20.ll 2>&1 | count 0
// RUN: FileCheck %s --input-file=%t20.ll --implicit-check-not="declare {{.*}}@_Z"
// RUN: %pxopt -S %t20.ll -o %t20a.ll
// RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %t20.ll -o %t20b.ll
// RUN: diff %t20a.ll %t20b.ll
// RUN: %clang_cl -cl-std=CL1.2 %s | %retarget64 | %pxopt -passes='builtins-writer<fast-math=0>' -print-pending-builtins -S -o %t12.ll 2>&1 | count 0
// RUN: FileCheck %s --input-file=%t12.ll --implicit-check-not="declare {{.*}}@_Z"
// CHECK: define {{.*}}spir_kernel void @exact_float(
// CHECK: define {{.*}}spir_kernel void @exact_double(
// CHECK: define {{.*}}spir_kernel void @exact_half(
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

kernel void exact_float(global float *p, global float4 *v, global int *q, global int4 *q4) {
  float x = p[0], y = p[1], z = p[2], w;
  float4 a = v[0], b = v[1], c = v[2], w4;
  int i = q[0], e;
  int4 i4 = q4[0], e4;
  p[3] = native_exp2(x) + half_exp2(x) + exp2(x) + native_rsqrt(x) + half_rsqrt(x) + rsqrt(x);
  p[4] = half_log2(x) + log2(x) + half_sqrt(x) + sqrt(x) + atan(x) + cos(x) + sin(x);
  p[5] = ceil(x) + floor(x) + rint(x) + copysign(x, y) + fabs(x) + fmin(x, y) + fmax(x, y);
  p[6] = fma(x, y, z) + mad(x, y, z) + half_log(x) + log(x) + half_log10(x) + log10(x);
  p[7] = trunc(x) + round(x) + modf(x, &w) + w + fract(x, &w) + w + frexp(x, &e) + e;
  p[8] = ldexp(x, i) + ilogb(x) + logb(x) + nextafter(x, y) + fdim(x, y) + minmag(x, y);
  p[9] = maxmag(x, y) + nan((uint)i) + fmod(x, y) + remainder(x, y) + remquo(x, y, &e) + e;
  v[3] = sqrt(a) + fmin(a, x) + fmax(a, b) + mad(a, b, c) + log(a) + log10(a) + rint(a);
  v[4] = trunc(a) + round(a) + modf(a, &w4) + w4 + fract(a, &w4) + w4 + frexp(a, &e4);
  int4 il = ilogb(a);
  v[5] = ldexp(a, i4) + (float)il.x + logb(a) + nextafter(a, b) + fdim(a, b);
  v[6] = minmag(a, b) + maxmag(a, b) + nan(as_uint4(i4)) + fmod(a, b) + remainder(a, b) +
         remquo(a, b, &e4) + (float)e4.y;
}

kernel void exact_double(global double *p, global double2 *v, global int *q) {
  double x = p[0], y = p[1], z = p[2], w;
  double2 a = v[0], b = v[1];
  int i = q[0], e;
  p[3] = sqrt(x) + rsqrt(x) + log2(x) + log(x) + log10(x) + fma(x, y, z) + rint(x);
  p[4] = trunc(x) + round(x) + modf(x, &w) + w + fract(x, &w) + frexp(x, &e) + e;
  p[5] = ldexp(x, i) + ilogb(x) + logb(x) + nextafter(x, y) + fdim(x, y) + minmag(x, y);
  p[6] = maxmag(x, y) + nan((ulong)i) + fmod(x, y) + remainder(x, y) + remquo(x, y, &e) + e;
  v[2] = fmod(a, b) + remainder(a, b) + ldexp(a, (int2)(i, e)) + fmin(a, x);
}

kernel void exact_half(global half *p, global int *q) {
  half x = p[0], y = p[1], w;
  int e;
  p[2] = sqrt(x) + log(x) + trunc(x) + round(x) + modf(x, &w) + w + fract(x, &w) + w;
  p[3] = frexp(x, &e) + ldexp(x, e) + ilogb(x) + logb(x) + nextafter(x, y) + fdim(x, y);
  p[4] = minmag(x, y) + maxmag(x, y) + nan((ushort)e) + fmod(x, y) + remainder(x, y) +
         remquo(x, y, &e) + e;
}
