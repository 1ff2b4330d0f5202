#version 410
#extension GL_ARB_enhanced_layouts : require
in vec4 p;
layout(location = 0, component = 2) out vec2 b;
layout(location = 0) out vec2 a;
layout(location = 1, component = 3) out float c;
layout(location = 2) out double d;
layout(location = 2, component = 2) out double e;
void main() {
  gl_Position = p;
  a = p.xy;
  b = p.zw;
  c = p.x;
  d = 1.0lf;
  e = 2.0lf;
}
