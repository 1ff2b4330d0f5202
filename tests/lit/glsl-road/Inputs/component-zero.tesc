#version 430
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
layout(location = 0, component = 0) in vec2 v[][2];
layout(location = 0, component = 0) out vec2 c[][2];
layout(location = 2, component = 0) patch out float p[3];
void main() {
  c[gl_InvocationID][0] = v[gl_InvocationID][0];
  c[gl_InvocationID][1] = v[gl_InvocationID][1];
  p[0] = 1.0; p[1] = 2.0; p[2] = 3.0;
}
