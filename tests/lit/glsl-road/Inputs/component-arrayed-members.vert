#version 410
#extension GL_ARB_enhanced_layouts : require
out B {
  layout(location = 1, component = 2) vec2 m;
  layout(location = 2) float n[2];
  layout(location = 4) mat2 q;
  layout(location = 6, component = 1) float k;
} b;
void main() {
  b.m = vec2(1.0, 2.0); b.n[0] = 3.0; b.n[1] = 4.0; b.q = mat2(5.0, 6.0, 7.0, 8.0); b.k = 9.0;
  gl_Position = vec4(0.0);
}
