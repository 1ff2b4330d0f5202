#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 1) out mat2 m;
layout(location = 1, component = 2) out vec2 v;
uniform float u;
void main() {
  m = mat2(u);
  v = vec2(7.0);
  gl_Position = vec4(0.0);
}
