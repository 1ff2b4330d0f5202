// The kernels survive the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @dot4(
// CHECK-LABEL: define {{.*}}spir_kernel void @swizzle(

kernel void dot4(global const float4 *a, global const float4 *b, global float *out, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i)
    sum += dot(a[i], b[i]);
  out[0] = sum;
}

kernel void swizzle(global int4 *v, global char16 *c) {
  int i = get_global_id(0);
  int4 x = v[i];
  v[i] = x.wzyx + (int4)(x.x);
  c[i] = c[i].s0123456789abcdef + (char16)(1);
}
