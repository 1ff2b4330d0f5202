// The kernels survive the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @use_generic(
// CHECK-LABEL: define {{.*}}spir_kernel void @control(

global int counter = 0;
constant float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};

void bump(int *p) { *p += 1; }

kernel void use_generic(global int *g, local int *l) {
  int priv = g[0];
  bump(&priv);
  bump(g);
  bump(l);
  bump(&counter);
  g[1] = priv + (int)(weights[get_global_id(0) & 3] * 10.0f);
}

kernel void control(global int *out, int sel) {
  switch (sel) {
  case 0: out[0] = 10; break;
  case 1: out[0] = 20; break;
  case 2: out[1] = 30; break;
  default: out[2] = sel;
  }
}
