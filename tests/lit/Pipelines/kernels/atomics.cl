// The kernels survive the OpenCL pipeline, optimised and not, verifier-clean and
// without operations new in LLVM 14.
// RUN: %opencl_kernel_pipeline | FileCheck %s --implicit-check-not=%llvm14_operations
// RUN: %opencl_kernel_pipeline -disable-optimisations | FileCheck %s --implicit-check-not=%llvm14_operations
// CHECK-LABEL: define {{.*}}spir_kernel void @histogram(
// CHECK-LABEL: define {{.*}}spir_kernel void @max_value(

kernel void histogram(global const uchar *in, global volatile int *bins, int n) {
  int i = get_global_id(0);
  if (i < n)
    atomic_inc(&bins[in[i]]);
}

kernel void max_value(global const int *in, global atomic_int *result) {
  atomic_fetch_max_explicit(result, in[get_global_id(0)], memory_order_relaxed,
                            memory_scope_device);
}
