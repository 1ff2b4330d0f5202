#version 410
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
out C {
  layout(location = 1, component = 1) float x;
  layout(location = 2) vec2 y[2];
  layout(location = 4) mat2 z;
} c[];
patch out P {
  layout(location = 8, component = 2) vec2 f;
  layout(location = 9) float g[2];
  layout(location = 11) mat2 h;
} p;
void main() {
  c[gl_InvocationID].x = 1.0;
  c[gl_InvocationID].y[0] = vec2(2.0, 3.0);
  c[gl_InvocationID].y[1] = vec2(4.0, 5.0);
  c[gl_InvocationID].z = mat2(6.0, 7.0, 8.0, 9.0);
  p.f = vec2(10.0, 11.0); p.g[0] = 12.0; p.g[1] = 13.0; p.h = mat2(14.0, 15.0, 16.0, 17.0);
  gl_TessLevelOuter[0] = 1.0;
}
