#version 410
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
layout(location = 1, component = 2) in vec2 a[];
layout(location = 1) in vec2 b[];
layout(location = 3, component = 1) out vec3 t[];
layout(location = 3) out float u[];
layout(location = 5, component = 2) patch out vec2 p;
layout(location = 5) patch out vec2 q;
void main() {
  t[gl_InvocationID] = vec3(a[gl_InvocationID], 1.0);
  u[gl_InvocationID] = b[gl_InvocationID].y;
  p = a[0];
  q = b[1];
  gl_TessLevelOuter[0] = 1.0;
}
