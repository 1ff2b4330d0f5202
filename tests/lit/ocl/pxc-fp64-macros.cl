// The double limits and constants exist whenever the fp64 extension is on,
// with their exact values, and not otherwise.
// RUN: %pxc --fp64 %s -c -o %t.bc
// RUN: llvm-dis %t.bc -o - | FileCheck %s
// RUN: not %pxc %s -c -o %t2.bc 2>&1 | FileCheck %s --check-prefix=NO-FP64

// CHECK: store double 0x7FEFFFFFFFFFFFFF
// CHECK: store double 0x10000000000000
// CHECK: store double 0x3CB0000000000000
// CHECK: store double 0x7FF0000000000000
// CHECK: store double 0x400921FB54442D18
// CHECK: store double 0x3FF6A09E667F3BCD
// CHECK: store double 0x3FDBCB7B1526E50E
// CHECK: store i32 72
// NO-FP64: error: use of undeclared identifier 'DBL_MAX'
kernel void limits(global double *d, global int *i) {
  d[0] = DBL_MAX;
  d[1] = DBL_MIN;
  d[2] = DBL_EPSILON;
  d[3] = HUGE_VAL;
  d[4] = M_PI;
  d[5] = M_SQRT2;
  d[6] = M_LOG10E;
  i[0] = DBL_DIG + DBL_MANT_DIG + DBL_MAX_EXP + DBL_MIN_EXP + DBL_MAX_10_EXP + DBL_MIN_10_EXP;
}
