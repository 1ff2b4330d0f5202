#version 410
#extension GL_ARB_enhanced_layouts : require
layout(vertices = 3) out;
patch out P {
  layout(location = 1) float f;
  layout(location = 2, component = 1) vec2 x;
} p[2];
layout(location = 5) patch out float r;
void main() { p[0].f = 1.0; p[0].x = vec2(2.0, 3.0); p[1].f = 4.0; p[1].x = vec2(5.0, 6.0); r = 7.0; gl_TessLevelOuter[0] = 1.0; }
