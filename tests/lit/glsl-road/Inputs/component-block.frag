#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 1) in B {
  layout(location = 1, component = 2) vec2 m;
  layout(location = 1) vec2 n;
  layout(location = 2, component = 1) float k;
  vec3 j;
} b;
layout(location = 2) in float x;
out vec4 o;
void main() { o = vec4(b.m.y, b.n.x, b.k + x, b.j.z); }
