#version 410
#extension GL_ARB_enhanced_layouts : require
struct S { float f; vec2 g; };
struct T { S s; float h; };
in B {
  layout(location = 0, component = 1) float a;
  layout(location = 1) T t;
  layout(location = 4) S u[2];
  layout(location = 8, component = 2) vec2 z;
} b;
uniform int i;
out vec4 o;
void main() { o = vec4(b.a + b.t.h, b.t.s.f + b.u[i].f, b.t.s.g.y + b.u[1].g.x, b.z.y); }
