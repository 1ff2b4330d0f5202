// The kernels survive the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @prefix_rows(
// CHECK-LABEL: define {{.*}}spir_kernel void @fixed_trip(

kernel void prefix_rows(global int *data, int width, int rows) {
  int row = get_global_id(0);
  if (row >= rows)
    return;
  int sum = 0;
  for (int i = 0; i < width; ++i) {
    sum += data[row * width + i];
    data[row * width + i] = sum;
  }
}

kernel void fixed_trip(global float *out) {
  float acc = 0.0f;
  for (int i = 0; i < 8; ++i)
    acc += out[i] * (float)i;
  out[get_global_id(0)] = acc;
}
