#version 410
#extension GL_ARB_enhanced_layouts : require
// A block with a member at a component and structure members: each leaf
// of t and u takes a location of its own, in declaration order.
struct S { float f; vec2 g; };
struct T { S s; float h; };
out B {
  layout(location = 0, component = 1) float a;
  layout(location = 1) T t;
  layout(location = 4) S u[2];
  layout(location = 8, component = 2) vec2 z;
} b;
void main() {
  b.a = 1.0;
  b.t.s.f = 2.0;
  b.t.s.g = vec2(3.0);
  b.t.h = 4.0;
  b.u[0].f = 5.0;
  b.u[0].g = vec2(6.0);
  b.u[1].f = 7.0;
  b.u[1].g = vec2(8.0);
  b.z = vec2(9.0);
  gl_Position = vec4(0.0);
}
