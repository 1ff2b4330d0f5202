#version 410
#extension GL_ARB_enhanced_layouts : require
in vec4 p;
layout(location = 1) out B {
  layout(location = 1, component = 2) vec2 m;
  layout(location = 1) vec2 n;
  layout(location = 2, component = 1) float k;
  vec3 j;
} b;
layout(location = 2) out float x;
void main() {
  gl_Position = p;
  b.m = p.xy;
  b.n = p.zw;
  b.k = p.x;
  b.j = p.yzw;
  x = p.y;
}
