// The kernel survives the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @axpy(

#pragma OPENCL EXTENSION cl_khr_fp64 : enable
kernel void axpy(global double *y, global const double *x, double a) {
  int i = get_global_id(0);
  y[i] = a * x[i] + y[i];
}
