#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
patch in P {
  layout(location = 1) float f;
  layout(location = 2, component = 1) vec2 x;
} p[2];
layout(location = 5) patch in float r;
uniform int i;
void main() { gl_Position = vec4(p[i].x, p[1].f, r); }
