// "valid use of the length() method on an explicitly sized object, whether
// or not the object itself is constant" is a constant expression (GLSL
// 4.30 section 4.3.3), so a size of a global-scope variable may take the
// length() of a call's result; the call still runs, when main begins, as
// the first value of such a variable does. The length() of an array
// constructor that folds to a constant runs the side effects its
// arguments kept too.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s | FileCheck %s --check-prefix=LISTING
#version 430
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
out vec4 color;
float[4] counted() {
  calls++;
  return values;
}
float plain[counted().length()];
float[counted().length()] initialised = float[](1.0, 2.0, 3.0, 4.0);
// A constant or a uniform has its value from the start; its size still
// runs the call, once.
const float k[counted().length()] = float[4](1.0, 2.0, 3.0, 4.0);
uniform float u[counted().length()] = float[4](1.0, 2.0, 3.0, 4.0);
const struct S {
  float m[counted().length()];
} s = S(float[4](1.0, 2.0, 3.0, 4.0));
void main() {
  int n = float[](float(counted().length()), 2.0).length();
  plain[0] = float(n);
  color = vec4(plain[0], initialised[1], k[2] + u[3], s.m[0]);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:      call [4 x { float }] @counted(
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK-NEXT: store [4 x { float }] [{ float } { float 1.000000e+00 }
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK-NEXT: call [4 x { float }] @counted(
// CHECK-NOT:  @counted(
// CHECK:      ret void

// The six calls reach the listing: the counter is read, raised by 6 and
// written back.
// LISTING:      ld.g [[COUNT:0:[0-9]+]].x(t4)
// LISTING:      add [[SUM:0:[0-9]+]].x(t4), [[COUNT]].xxxx(t4), 15:0x6.xxxx(t4)
// LISTING-NEXT: st.g {{.*}}, [[SUM]].xxxx(t4),
