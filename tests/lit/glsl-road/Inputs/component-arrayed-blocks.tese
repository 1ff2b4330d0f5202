#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
in C {
  layout(location = 2, component = 1) vec2 x;
  layout(location = 4) float y;
} c[];
uniform int i;
layout(location = 0, component = 1) out vec3 o;
void main() { o = vec3(c[i].x, c[2].y); gl_Position = vec4(gl_TessCoord, 1.0); }
