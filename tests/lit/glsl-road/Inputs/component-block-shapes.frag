#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 0) in B {
  layout(location = 1, component = 2) vec2 m;
  mat2 q;
  vec3 a[2];
  float f;
  layout(location = 1) vec2 n;
} b;
layout(location = 6, component = 1) in float x;
uniform int i;
out vec4 o;
void main() { o = vec4(b.m.y + b.n.x, b.q[1].y, b.a[i].z, b.f + x); }
