// A length() in a size written on the type runs its object's side effects
// as one in a declarator's size does, once for the declaration and before
// its first value: on a declaration's type, shared by its declarators, and
// on an array constructor, whether the constructor folds to a constant or
// not. A function's return and parameter types are declared each time
// the function is entered: their sizes run there, before the body.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s | FileCheck %s --check-prefix=LISTING
#version 430
layout(std430, binding = 2) buffer Counts { int calls; float values[4]; };
out vec4 color;
float[4] counted() {
  calls++;
  return values;
}
float[counted().length()] copied() { return values; }
// A prototype declares no parameters: it runs nothing.
float first(float a[counted().length()]);
float first(float a[counted().length()]) { return a[0]; }
float one() { return 1.0; }
void main() {
  float[counted().length()] x = copied(), x2;
  float y[] = float[counted().length()](1.0, 2.0, 3.0, one());
  float w[] = float[counted().length()](1.0, 2.0, 3.0, 4.0);
  x2[0] = first(x);
  color = vec4(x[1], y[2], w[3], x2[0]);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NOT:  @counted(
// CHECK:      call [4 x { float }] @counted()
// CHECK-NEXT: call [4 x { float }] @copied()
// CHECK-NOT:  @counted(
// CHECK:      call [4 x { float }] @counted()
// CHECK-NEXT: call {{.*}}float @one()
// CHECK-NOT:  @counted(
// CHECK:      call [4 x { float }] @counted()
// CHECK-NOT:  @counted(
// CHECK:      ret void

// CHECK-LABEL: define private [4 x { float }] @copied()
// CHECK-NEXT:  call [4 x { float }] @counted()
// CHECK-LABEL: define private float @first(
// CHECK-NEXT:  call [4 x { float }] @counted()

// The three calls of main and one on each entry of copied and first reach
// the listing: the counter is read, raised by 5 and written back.
// LISTING:      ld.g [[COUNT:0:[0-9]+]].x(t4)
// LISTING:      add [[SUM:0:[0-9]+]].x(t4), [[COUNT]].xxxx(t4), 15:0x5.xxxx(t4)
// LISTING-NEXT: st.g {{.*}}, [[SUM]].xxxx(t4),
