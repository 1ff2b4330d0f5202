#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 0, component = 1) out float f[2];
layout(location = 0) out float g[2];
layout(location = 2, component = 2) out vec2 o[2];
layout(location = 2) out vec2 p[2];
uniform int i;
void main() {
  f[0] = 1.0;
  f[1] = 2.0;
  g[0] = 3.0;
  g[1] = 4.0;
  o[i] = vec2(5.0);
  p[0] = vec2(6.0);
  p[1] = vec2(7.0);
}
