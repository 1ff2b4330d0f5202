// A construct the compiler does not translate yet is a limitation, reported
// apart from internal errors: at its source line (pxc asks clang for line
// tables, which the listing of a build that succeeds does not show) and
// with the built-in named as the source spells it; pxc exits 2.
// RUN: %status 2 %pxc %s 2>&1 | FileCheck %s -DFILE=%s --implicit-check-not="Internal error"
// CHECK: error: [[FILE]]:10: tan (float) is not supported yet (in kernel trig)

kernel void trig(global float *p) {
  float x = p[1];
  p[0] = tan(x);
}
