// A kernel with double arithmetic, compares, conversions and sqrt builds and
// is finalised with --fp64: the emulation leaves the writer no double
// operation to refuse. Double math without an emulated body fails the
// build, naming it.
// RUN: %pxc --fp64 %s | FileCheck %s
// RUN: not %pxc --fp64 %s -DUNEMULATED 2>&1 | FileCheck %s --check-prefix=UNEMULATED
// CHECK: kernel 0 dk
// CHECK: hwProgram compiled
// CHECK: hardware code {{[0-9]+}} bytes
// UNEMULATED: exp2 (double) is not supported yet (in dk)

#pragma OPENCL EXTENSION cl_khr_fp64 : enable

kernel void dk(global double *d, global int *i, global float *f) {
  double a = d[0], b = d[1];
  d[2] = a * b + a / b - sqrt(a);
  i[0] = (a < b) ? (int)a : (int)b;
  f[0] = (float)(a - b);
  d[3] = (double)i[1];
#ifdef UNEMULATED
  d[4] = exp2(a);
#endif
}
