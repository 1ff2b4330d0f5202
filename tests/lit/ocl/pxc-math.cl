// Kernels calling the exact and one-intrinsic math built-ins build and
// finalise through the whole road, and the lowering lists none of them as
// pending.
// RUN: %pxc %s 2>&1 | FileCheck %s
// RUN: %pxc -c %s -o %t.bc
// RUN: %pxopt -passes='builtins-writer<fast-math=0>' -print-pending-builtins %t.bc -S -o /dev/null 2>&1 | count 0
// The bench's arithmetic kernels (exp in integrate_simpson) build and
// finalise too.
// RUN: %pxc %S/../../bench/ocl_kernels/arithmetic.cl 2>&1 | FileCheck %s --check-prefix=BENCH

// CHECK: kernel 0 exact
// CHECK: kernel 1 remainders
// CHECK: kernel 2 rounding
// CHECK-NOT: was not written
// CHECK: hwProgram compiled

// BENCH: kernel 2 integrate_simpson
// BENCH-NOT: was not written
// BENCH: hwProgram compiled

kernel void exact(global float4 *out, global const float4 *a, global const int4 *n) {
  size_t i = get_global_id(0);
  float4 x = a[i];
  out[i] = sqrt(fabs(x)) + fmin(x, 1.0f) + fmax(x, a[i + 1]) + floor(x) + ceil(x) +
           fma(x, x, 1.0f) + mad(x, 2.0f, x) + copysign(x, a[i + 1]) + rsqrt(x) + log2(x) +
           exp2(x) + log(x) + log10(x) + sin(x) + cos(x) + atan(x);
}

kernel void rounding(global float *out, global const float *a, global int *e) {
  size_t i = get_global_id(0);
  float x = a[i], w;
  out[i] = trunc(x) + round(x) + rint(x) + modf(x, &w) + w + fract(x, &w) + w +
           frexp(x, &e[i]) + ldexp(x, e[i]) + ilogb(x) + logb(x) + nextafter(x, 0.0f) +
           fdim(x, 1.0f) + minmag(x, 2.0f) + maxmag(x, 2.0f) + nan(7u);
}

kernel void remainders(global float2 *out, global const float2 *a, global int2 *q) {
  size_t i = get_global_id(0);
  out[i] = fmod(a[i], a[i + 1]) + remainder(a[i], 3.0f) + remquo(a[i], a[i + 1], &q[i]);
}
