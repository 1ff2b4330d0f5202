#version 410
#extension GL_ARB_enhanced_layouts : require
in vec4 p;
layout(location = 0) out B {
  layout(location = 1, component = 2) vec2 m;
  mat2 q;
  vec3 a[2];
  float f;
  layout(location = 1) vec2 n;
} b;
layout(location = 6, component = 1) out float x;
void main() {
  gl_Position = p;
  b.m = p.xy;
  b.q = mat2(p);
  b.a[0] = p.xyz;
  b.a[1] = p.yzw;
  b.f = p.w;
  b.n = p.zw;
  x = p.z;
}
