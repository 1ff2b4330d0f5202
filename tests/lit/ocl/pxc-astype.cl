// The as_<type> forms and vector comparisons compile with an empty log.
// RUN: %pxc %s -cl-std=CL1.1 -o %t.11.bc 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: %pxc %s -cl-std=CL1.2 -o %t.12.bc 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: %pxc %s -cl-std=CL2.0 -Weverything -o %t.20.bc 2>&1 | FileCheck %s --allow-empty --check-prefix=QUIET
// RUN: not %pxc %s -DMISMATCH 2>&1 | FileCheck %s --check-prefix=SIZE

// QUIET-NOT: {{.}}
// SIZE: error: invalid reinterpretation: sizes of 'int4' (vector of 4 'int' values) and '__global float8' (vector of 8 'float' values) must match
kernel void k(global int4 *o, global float4 *f, global float8 *g, global int *p) {
  o[0] = as_int4(f[0]);
  o[1] = as_int4(as_uchar16(as_ulong2(f[1])));
  p[0] = as_int(f[2].x) + any(f[3] > 1.0f);
#ifdef MISMATCH
  o[2] = as_int4(g[0]);
#else
  o[2] = as_int4(g[0].lo);
#endif
}
