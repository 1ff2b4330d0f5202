#version 430
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
layout(location = 0, component = 1) in float a[][2];
layout(location = 1) in float w[];
layout(location = 0, component = 1) out float b[][2];
layout(location = 1) out float u[];
layout(location = 5, component = 2) patch out vec2 p[2];
layout(location = 6) patch out vec2 q;
void main() {
  b[gl_InvocationID][0] = a[gl_InvocationID][0];
  b[gl_InvocationID][1] = a[gl_InvocationID][1];
  u[gl_InvocationID] = w[gl_InvocationID];
  p[0] = vec2(1.0, 2.0); p[1] = vec2(3.0, 4.0); q = vec2(5.0, 6.0);
  gl_TessLevelOuter[0] = 1.0;
}
