// Double math the emulation has no body for (exp2, sin and cos reach it as
// double intrinsics) fails the compile with a limitation naming the
// built-in and its callers, with and without the writer, never in silence.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | not %pxopt -passes='opencl-pipeline<no-writer>' -emulate-double-precision 2>&1 | FileCheck %s
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | not %pxopt -passes=opencl-pipeline -emulate-double-precision 2>&1 | FileCheck %s
// CHECK-DAG: error: exp2 (double) is not supported yet (in k)
// CHECK-DAG: error: sin (double) is not supported yet (in k)
// CHECK-DAG: error: cos (double) is not supported yet (in k)

#pragma OPENCL EXTENSION cl_khr_fp64 : enable

kernel void k(global double *d) {
  d[0] = exp2(d[1]);
  d[2] = sin(d[3]) + cos(d[4]);
}
