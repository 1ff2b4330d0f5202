// A structure member's size is a constant expression (GLSL 4.30 section
// 4.1.8), and the length() of an explicitly sized object is one "whether
// or not the object itself is constant" (section 4.3.3): a call in it
// runs where the structure's declaration stands, once, in main's body or,
// at global scope, when main begins; also for a structure declared alone
// and for a size on a member's type shared by its declarators.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s | FileCheck %s --check-prefix=LISTING
#version 430
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
out vec4 color;
float[4] counted() {
  calls++;
  return values;
}
struct Alone { float m[counted().length()]; };
struct Shared { float[counted().length()] a, b; } both;
void main() {
  Alone alone;
  alone.m[1] = 2.0;
  struct Local { float m[counted().length()]; };
  Local local;
  local.m[0] = 1.0;
  color = vec4(local.m[0], alone.m[1], both.a[0], 0.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:      call [4 x { float }] @counted(
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK-NEXT: getelementptr
// CHECK:      store float 2.000000e+00
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK-NOT:  @counted(
// CHECK:      ret void

// The three calls reach the listing: the counter is read, raised by 3 and
// written back.
// LISTING:      ld.g [[COUNT:0:[0-9]+]].x(t4)
// LISTING:      add [[SUM:0:[0-9]+]].x(t4), [[COUNT]].xxxx(t4), 15:0x3.xxxx(t4)
// LISTING-NEXT: st.g {{.*}}, [[SUM]].xxxx(t4),
