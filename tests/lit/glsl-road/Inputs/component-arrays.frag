#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 0, component = 2) in vec2 a[3];
layout(location = 0, component = 0) in vec2 b[3];
layout(location = 3, component = 0) in float x[2];
layout(location = 3, component = 1) in float z;
layout(location = 7, component = 2) flat in double d[2];
layout(location = 7, component = 0) flat in double e[2];
uniform int k;
out vec4 o;
void main() {
  o = vec4(a[k], b[k]) + vec4(a[1], b[2]) + vec4(x[1], z, 0.0, 0.0);
  if (d[1] == e[1])
    o = vec4(0.0);
}
