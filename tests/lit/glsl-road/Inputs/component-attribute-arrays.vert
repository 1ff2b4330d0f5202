#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 0, component = 2) in vec2 a[2];
layout(location = 0) in vec2 b[2];
layout(location = 2) in mat2 m;
layout(location = 3, component = 2) in vec2 v;
layout(location = 4, component = 1) in float f[2];
layout(location = 5) in float g;
uniform int i;
out vec4 o;
out vec4 q;
void main() {
  o = vec4(a[0], b[1]) + vec4(m[0], m[1]) + vec4(v, f[0], f[1]) + vec4(g);
  q = vec4(a[i], b[i]);
  gl_Position = o;
}
