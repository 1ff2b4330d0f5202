#version 430
#extension GL_ARB_enhanced_layouts : require
layout(location = 0) out vec2 v[2];
layout(location = 0, component = 2) out vec2 w;
layout(location = 2) out mat2 m;
layout(location = 3, component = 2) out float s;
void main() {
  v[0] = vec2(1.0); v[1] = vec2(2.0); w = vec2(3.0);
  m = mat2(4.0, 5.0, 6.0, 7.0); s = 8.0;
  gl_Position = vec4(0.0);
}
