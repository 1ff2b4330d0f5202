#version 430
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(location = 0, component = 1) in float b[][2];
layout(location = 1) in float u[];
layout(location = 5, component = 2) patch in vec2 p[2];
layout(location = 6) patch in vec2 q;
uniform int i;
void main() {
  gl_Position = vec4(b[1][1], u[2], p[i]) + vec4(q, b[0][0], 0.0);
}
