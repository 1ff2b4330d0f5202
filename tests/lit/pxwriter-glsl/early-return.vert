// A vertex shader that returns early from a branch that survives (the
// indexed store keeps it from becoming a select): the returning block is
// written last, so the fall-through block, which writes a[i] and moves the
// position's 1.0 into the return's phi, reaches the program ahead of the
// one return, and the back end, which reads up to that return, keeps it.
// RUN: %pxc %s | FileCheck %s
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --check-prefix=WRITER --implicit-check-not=problem:
#version 410
out vec4 a[3];
uniform int i;
uniform int k;
void main() {
  if (k > 0) {
    gl_Position = vec4(0.0);
    return;
  }
  a[i] = vec4(1.0);
  gl_Position = vec4(1.0);
}

// The return's record is the list's last one.
// WRITER: entryReturnIndex [[END:[0-9]+]]
// WRITER: insts [[END]]

// The early return moves 0.0 into the phi's register on its edge.
// CHECK:      if 0:{{[0-9]+}}.xxxx(t4)
// CHECK-NEXT: mov 0:[[ZERO:[0-9]+]].x(t0), 15:0x0.xxxx(t0)
// CHECK-NEXT: mov 0:[[POS:[0-9]+]].xyzw^0x6(t0), 0:[[ZERO]].xxxx(t0)
// CHECK-NEXT: br 9:[[RET:[0-9]+]].xxxx(t0)
// CHECK-NEXT: else
// CHECK-NEXT: br 9:[[FALL:[0-9]+]].xxxx(t0)
// CHECK-NEXT: endif
// The fall-through block: the store to a[i] and 1.0 on its edge.
// CHECK-NEXT: label 9:[[FALL]].xxxx(t0)
// CHECK:      mov 12:4.x(t0 i6:{{[0-9]+}}), 15:0x3f800000.xxxx(t0)
// CHECK:      mov 12:4.w^0x6(t0 i6:{{[0-9]+}}), 15:0x3f800000.xxxx(t0)
// CHECK-NEXT: mov 0:[[ONE:[0-9]+]].x(t0), 15:0x3f800000.xxxx(t0)
// CHECK-NEXT: mov 0:[[POS]].xyzw^0x6(t0), 0:[[ONE]].xxxx(t0)
// CHECK-NEXT: br 9:[[RET]].xxxx(t0)
// The returning block writes the phi to gl_Position, then returns.
// CHECK-NEXT: label 9:[[RET]].xxxx(t0)
// CHECK-NEXT: mov 12:0.x(t0), 0:[[POS]].xxxx(t0)
// CHECK:      ret
// CHECK-NOT:  {{[0-9]+}}:
