#version 430
#extension GL_ARB_enhanced_layouts : require
layout(location = 0) out vec4 z;
out B {
  layout(location = 3) vec4 m;
  layout(location = 1) vec2 n;
} b;
void main() {
  z = vec4(3.0);
  b.m = vec4(1.0);
  b.n = vec2(2.0);
  gl_Position = vec4(0.0);
}
