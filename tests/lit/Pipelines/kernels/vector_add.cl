// The kernel survives the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @vector_add(

kernel void vector_add(global const float *a, global const float *b, global float *c) {
  size_t i = get_global_id(0);
  c[i] = a[i] + b[i];
}
