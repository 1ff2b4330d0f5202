#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 0, component = 1) in float a;
layout(location = 1) in vec4 p;
layout(location = 0) in float b;
layout(location = 2, component = 2) in double d;
layout(location = 3, component = 3) in int i;
layout(location = 3) in ivec2 j;
out vec4 o;
void main() {
  gl_Position = p;
  o = vec4(a, b, float(d), float(i + j.y));
}
