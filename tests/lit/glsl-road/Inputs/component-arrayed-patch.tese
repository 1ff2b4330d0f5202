#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
patch in P {
  layout(location = 1) float f;
  layout(location = 2, component = 1) vec2 x;
} p;
layout(location = 4) patch in vec2 q;
void main() { gl_Position = vec4(p.f, p.x, q.x); }
