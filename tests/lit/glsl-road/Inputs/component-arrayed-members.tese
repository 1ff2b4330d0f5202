#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
in C {
  layout(location = 1, component = 1) float x;
  layout(location = 2) vec2 y[2];
  layout(location = 4) mat2 z;
} c[];
patch in P {
  layout(location = 8, component = 2) vec2 f;
  layout(location = 9) float g[2];
  layout(location = 11) mat2 h;
} p;
uniform int i;
void main() {
  gl_Position = vec4(c[1].x, c[2].y[i].y, c[0].z[1][0], p.g[i]) + vec4(p.h[1], p.f);
}
