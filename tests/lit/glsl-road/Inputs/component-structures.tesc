#version 410
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
struct S { float f; vec2 g; };
struct T { S s; float h; };
in B {
  layout(location = 0, component = 1) float a;
  layout(location = 1) T t;
} b[];
out C {
  layout(location = 0, component = 1) float a;
  layout(location = 1) S s[2];
} c[];
patch out P {
  layout(location = 8, component = 2) vec2 m;
  layout(location = 9) T t;
} p;
void main() {
  c[gl_InvocationID].a = b[gl_InvocationID].a;
  c[gl_InvocationID].s[0].f = b[gl_InvocationID].t.s.f;
  c[gl_InvocationID].s[1].g = b[gl_InvocationID].t.s.g;
  p.m = vec2(1.0);
  p.t.s.g = vec2(2.0);
  p.t.h = 3.0;
  gl_TessLevelOuter[0] = 1.0;
}
