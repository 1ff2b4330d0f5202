#version 410
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
in B {
  layout(location = 1, component = 2) vec2 m;
  layout(location = 1) float n;
  layout(location = 3, component = 1) float k;
} b[];
out C {
  layout(location = 2, component = 1) vec2 x;
  layout(location = 4) float y;
} c[];
void main() {
  c[gl_InvocationID].x = b[gl_InvocationID].m + b[gl_InvocationID].k;
  c[gl_InvocationID].y = b[gl_InvocationID].n;
  gl_TessLevelOuter[0] = 1.0;
}
