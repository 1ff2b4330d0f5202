// A struct defined in a function's return type is declared once, where
// the header stands: its member sizes run their calls once, when main
// begins, for a prototype as for a definition. The return type's own size
// still runs on each entry.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
out vec4 color;
float[4] counted() {
  calls++;
  return values;
}
struct S {
  float m[counted().length()];
} f() {
  S s;
  s.m[0] = 1.0;
  return s;
}
struct T {
  float m[counted().length()];
} g();
struct U {
  float m[counted().length()];
}[counted().length()] h() {
  U u[4];
  return u;
}
void main() { color = vec4(f().m[0], h()[1].m[0], 0.0, 0.0); }

// CHECK-LABEL: define void @glsl_main()
// CHECK:       call [4 x { float }] @counted()
// CHECK-NEXT:  call [4 x { float }] @counted()
// CHECK-NEXT:  call [4 x { float }] @counted()
// CHECK-NOT:   @counted(
// CHECK:       ret void

// CHECK-LABEL: define private {{.*}} @f()
// CHECK-NOT:   @counted(
// CHECK:       ret
// CHECK-LABEL: define private {{.*}} @h()
// CHECK:       call [4 x { float }] @counted()
// CHECK-NOT:   @counted(
// CHECK:       ret
