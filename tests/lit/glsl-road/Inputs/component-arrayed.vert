#version 410
#extension GL_ARB_enhanced_layouts : require
in vec4 p;
layout(location = 1, component = 2) out vec2 a;
layout(location = 1) out vec2 b;
layout(location = 2, component = 3) out float g;
layout(location = 2) out vec3 h;
void main() {
  gl_Position = p;
  a = p.zw;
  b = p.xy;
  g = p.w;
  h = p.xyz;
}
