// A kernel calling the trigonometric, inverse, error and gamma built-ins
// builds and finalises through the whole road, and the lowering lists none
// of them as pending.
// RUN: %pxc %s 2>&1 | FileCheck %s
// RUN: %pxc -c %s -o %t.bc
// RUN: %pxopt -passes='builtins-writer<fast-math=0>' -print-pending-builtins %t.bc -S -o /dev/null 2>&1 | count 0

// CHECK: kernel 0 special
// CHECK-NOT: was not written
// CHECK: hwProgram compiled

kernel void special(global float4 *out, global const float4 *a) {
  size_t i = get_global_id(0);
  float4 x = a[i];
  out[i] = tan(x) + asin(x) + atan2(x, a[i + 1]) + erf(x) + tgamma(x);
}
