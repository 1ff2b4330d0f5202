#version 430
#extension GL_ARB_enhanced_layouts : require
layout(location = 0, component = 0) out vec2 v[2];
layout(location = 2, component = 0) out float f[3];
layout(location = 5) out vec4 after;
void main() {
  v[0] = vec2(1.0); v[1] = vec2(2.0);
  f[0] = 3.0; f[1] = 4.0; f[2] = 5.0;
  after = vec4(6.0); gl_Position = vec4(0.0);
}
