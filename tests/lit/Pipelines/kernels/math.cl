// Both kernels survive the OpenCL pipeline, optimised and not, and stay
// verifier-clean. Optimised, the combiner turns the clamp's absolute value
// and the rotation into llvm.abs and llvm.fshl, the only operations new in
// LLVM 14 from these kernels; the writer's preparation expands the absolute
// value, so only the 32-bit rotation reaches the writer.
// RUN: %opencl_kernel_pipeline | FileCheck %s --check-prefixes=CHECK,OPT --implicit-check-not='{{= freeze|call .*@llvm[.](smin|smax|umin|umax|abs|fshr|vector[.]reduce)}}'
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @clamp_abs(
// OPT: icmp slt i32
// OPT: call i32 @llvm.fshl.i32(
// CHECK-LABEL: define {{.*}}spir_kernel void @builtins_math(

kernel void clamp_abs(global int *v, global uint *u, int lo, int hi) {
  int i = get_global_id(0);
  int x = v[i];
  x = x < 0 ? -x : x;
  x = x < lo ? lo : x;
  x = x > hi ? hi : x;
  v[i] = x;
  uint y = u[i];
  u[i] = (y << 5) | (y >> 27);
}

kernel void builtins_math(global float *f) {
  int i = get_global_id(0);
  f[i] = sqrt(fabs(f[i])) + exp(f[i]) + mad(f[i], 2.0f, 1.0f) + native_sin(f[i]);
}
