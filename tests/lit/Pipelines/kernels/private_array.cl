// The kernels survive the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @sort8(
// CHECK-LABEL: define {{.*}}spir_kernel void @dynamic_index(

kernel void sort8(global int *data) {
  int v[8];
  int base = get_global_id(0) * 8;
  for (int i = 0; i < 8; ++i)
    v[i] = data[base + i];
  for (int i = 1; i < 8; ++i) {
    int k = v[i], j = i - 1;
    while (j >= 0 && v[j] > k) {
      v[j + 1] = v[j];
      --j;
    }
    v[j + 1] = k;
  }
  for (int i = 0; i < 8; ++i)
    data[base + i] = v[i];
}

kernel void dynamic_index(global int *out, int k) {
  int table[4] = {3, 1, 4, 1};
  out[get_global_id(0)] = table[k & 3];
}
