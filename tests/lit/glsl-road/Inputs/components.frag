#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 0) in vec2 a;
layout(location = 0, component = 2) in vec2 b;
layout(location = 1, component = 3) in float c;
layout(location = 2, component = 2) flat in double e;
layout(location = 0) out vec2 o;
layout(location = 0, component = 2) out float q;
void main() {
  o = a + b.yx;
  q = e > 0.0lf ? c : 0.0;
}
