// The kernel survives the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @nearest_point(

static float square(float x) { return x * x; }

__attribute__((noinline)) float distance2(float2 a, float2 b) {
  return square(a.x - b.x) + square(a.y - b.y);
}

int fib(int n) {
  int a = 0, b = 1;
  for (int i = 0; i < n; ++i) {
    int t = a + b;
    a = b;
    b = t;
  }
  return a;
}

kernel void nearest_point(global const float2 *points, int count, global int *out) {
  float2 me = points[get_global_id(0)];
  int best = -1;
  float bestD = INFINITY;
  for (int i = 0; i < count; ++i) {
    float d = distance2(me, points[i]);
    if (d < bestD && i != (int)get_global_id(0)) {
      bestD = d;
      best = i;
    }
  }
  out[get_global_id(0)] = best + fib(3);
}
