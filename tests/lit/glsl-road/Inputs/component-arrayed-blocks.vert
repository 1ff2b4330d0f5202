#version 410
#extension GL_ARB_enhanced_layouts : require
out B {
  layout(location = 1, component = 2) vec2 m;
  layout(location = 1) float n;
  layout(location = 3, component = 1) float k;
} b;
void main() { b.m = vec2(1.0); b.n = 2.0; b.k = 3.0; gl_Position = vec4(0.0); }
