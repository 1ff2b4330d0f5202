// A return inside a nested if: both blocks that the inner branch passes
// over on its way out (the inner fall-through and the outer join) are
// written ahead of the one returning block, with their stores and their
// moves into the position's phi.
// RUN: %pxc %s | FileCheck %s
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --check-prefix=WRITER --implicit-check-not=problem:
#version 410
out vec4 a[3];
uniform int i;
uniform int k;
uniform int m;
void main() {
  gl_Position = vec4(0.5);
  if (k > 0) {
    if (m > 1) {
      gl_Position = vec4(0.0);
      return;
    }
    a[m & 1] = vec4(2.0);
  }
  a[i] = vec4(1.0);
  gl_Position = vec4(1.0);
}

// WRITER: entryReturnIndex [[END:[0-9]+]]
// WRITER: insts [[END]]

// CHECK:      br.cond 0:{{[0-9]+}}.xxxx(t4), 9:[[INNER:[0-9]+]].xxxx(t0), 9:[[JOIN:[0-9]+]].xxxx(t0)
// CHECK-NEXT: label 9:[[INNER]].xxxx(t0)
// CHECK:      if 0:{{[0-9]+}}.xxxx(t4)
// CHECK-NEXT: mov 0:[[ZERO:[0-9]+]].x(t0), 15:0x0.xxxx(t0)
// CHECK-NEXT: mov 0:[[POS:[0-9]+]].xyzw^0x6(t0), 0:[[ZERO]].xxxx(t0)
// CHECK-NEXT: br 9:[[RET:[0-9]+]].xxxx(t0)
// CHECK-NEXT: else
// CHECK-NEXT: br 9:[[FALL:[0-9]+]].xxxx(t0)
// CHECK-NEXT: endif
// The inner fall-through: a[m & 1] = 2.0.
// CHECK-NEXT: label 9:[[FALL]].xxxx(t0)
// CHECK:      mov 12:4.x(t0 i6:{{[0-9]+}}), 15:0x40000000.xxxx(t0)
// CHECK:      br 9:[[JOIN]].xxxx(t0)
// The outer join: a[i] = 1.0, and 1.0 into the position's phi.
// CHECK-NEXT: label 9:[[JOIN]].xxxx(t0)
// CHECK:      mov 12:4.x(t0 i6:{{[0-9]+}}), 15:0x3f800000.xxxx(t0)
// CHECK:      mov 0:[[ONE:[0-9]+]].x(t0), 15:0x3f800000.xxxx(t0)
// CHECK-NEXT: mov 0:[[POS]].xyzw^0x6(t0), 0:[[ONE]].xxxx(t0)
// CHECK-NEXT: br 9:[[RET]].xxxx(t0)
// CHECK-NEXT: label 9:[[RET]].xxxx(t0)
// CHECK-NEXT: mov 12:0.x(t0), 0:[[POS]].xxxx(t0)
// CHECK:      ret
// CHECK-NOT:  {{[0-9]+}}:
