// An OpenCL kernel through the whole OpenCL pipeline, optimised and not, as
// pxopt runs it (verifying after every pass); the pipeline is one element of
// a pass list like any pass. "opencl-pipeline<no-writer>" stops before the
// writer, with the same IR checks.
// RUN: %clang_cl -disable-O0-optnone %s | %retarget64 | %pxopt -passes=opencl-pipeline -S | FileCheck %s
// RUN: %clang_cl -disable-O0-optnone %s | %retarget64 | %pxopt -passes='opencl-pipeline<no-writer>' -S | FileCheck %s
// RUN: %clang_cl -disable-O0-optnone %s | %retarget64 | %pxopt -passes=opencl-pipeline -disable-optimisations -S | FileCheck %s --check-prefix=O0
// RUN: %clang_cl -disable-O0-optnone %s | %retarget64 | %pxopt -passes=opencl-pipeline,print-api-info | FileCheck %s --check-prefix=INFO

// The helper is inlined (clang -O0 marks the others noinline) and the
// private array promoted.
// CHECK-LABEL: define {{.*}}spir_kernel void @scale(
// CHECK-NOT: alloca
// CHECK-NOT: call {{.*}}@twice
// CHECK: ret void
// O0-LABEL: define {{.*}}spir_kernel void @scale(
// O0: ret void
// INFO: API kind: 1 (OpenCL)
// INFO: kernels: @scale
__attribute__((always_inline)) int twice(int x) { return 2 * x; }

kernel void scale(global int *data) {
  int tmp[2];
  tmp[0] = data[0];
  tmp[1] = twice(tmp[0]);
  data[1] = tmp[1];
}
