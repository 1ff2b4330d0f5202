#version 430
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(location = 0) in vec4 z[];
in C {
  layout(location = 2) vec4 m;
  layout(location = 1) vec2 n;
} c[];
void main() { gl_Position = z[0] + c[1].m + vec4(c[2].n, 0.0, 0.0); }
