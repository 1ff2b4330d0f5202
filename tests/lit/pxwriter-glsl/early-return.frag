// A fragment shader that reads t[i] after an early return: the block that
// reads it is written ahead of the returning block, so it reaches the
// program and its value reaches the colour output on its edge.
// RUN: %pxc %s | FileCheck %s
// RUN: %pxc %s --print-ir=writer > %t.ll
// RUN: %pxopt -passes=px-writer -polyvex-listing %t.ll | FileCheck %s --check-prefix=WRITER --implicit-check-not=problem:
#version 430
layout(location = 0) out vec4 color;
uniform vec4 t[4];
uniform int i;
uniform int k;
void main() {
  if (k > 0) {
    color = vec4(0.0);
    return;
  }
  color = t[i];
}

// WRITER: entryReturnIndex [[END:[0-9]+]]
// WRITER: insts [[END]]

// CHECK:      if 0:{{[0-9]+}}.xxxx(t4)
// CHECK-NEXT: mov 0:[[ZERO:[0-9]+]].x(t0), 15:0x0.xxxx(t0)
// CHECK-NEXT: mov 0:[[COLOR:[0-9]+]].xyzw^0x6(t0), 0:[[ZERO]].xxxx(t0)
// CHECK-NEXT: br 9:[[RET:[0-9]+]].xxxx(t0)
// CHECK-NEXT: else
// CHECK-NEXT: br 9:[[FALL:[0-9]+]].xxxx(t0)
// CHECK-NEXT: endif
// The fall-through block reads t[i] by its index register.
// CHECK-NEXT: label 9:[[FALL]].xxxx(t0)
// CHECK:      mov 0:[[T:[0-9]+]].x(t0), 2:0.xxxx(t0 i6:{{[0-9]+}})
// CHECK:      mov 0:[[T]].w^0x6(t0), 2:0.wwww(t0 i6:{{[0-9]+}})
// CHECK:      mov 0:[[COLOR]].xyzw^0x6(t0), 0:{{[0-9]+}}.xyzw(t0)
// CHECK-NEXT: br 9:[[RET]].xxxx(t0)
// CHECK-NEXT: label 9:[[RET]].xxxx(t0)
// CHECK-NEXT: mov 6:0.x(t0), 0:[[COLOR]].xxxx(t0)
// CHECK:      ret
// CHECK-NOT:  {{[0-9]+}}:
