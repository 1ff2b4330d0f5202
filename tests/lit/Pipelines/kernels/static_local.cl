// The kernel survives the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @transpose_tile(

kernel void transpose_tile(global const float *in, global float *out, int n) {
  local float tile[16][17];
  int x = get_local_id(0), y = get_local_id(1);
  int gx = get_group_id(0) * 16, gy = get_group_id(1) * 16;
  tile[y][x] = in[(gy + y) * n + gx + x];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[(gx + y) * n + gy + x] = tile[x][y];
}
