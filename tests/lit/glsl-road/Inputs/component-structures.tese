#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
struct S { float f; vec2 g; };
struct T { S s; float h; };
in C {
  layout(location = 0, component = 1) float a;
  layout(location = 1) S s[2];
} c[];
patch in P {
  layout(location = 8, component = 2) vec2 m;
  layout(location = 9) T t;
} p;
void main() { gl_Position = vec4(c[1].a, c[2].s[0].f + c[0].s[1].g.y, p.m.y + p.t.s.g.x, p.t.h); }
