#version 410
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
patch out P {
  layout(location = 1) float f;
  layout(location = 2, component = 1) vec2 x;
} p;
layout(location = 4) patch out vec2 q;
void main() { p.f = 1.0; p.x = vec2(2.0, 3.0); q = vec2(4.0, 5.0); gl_TessLevelOuter[0] = 6.0; }
