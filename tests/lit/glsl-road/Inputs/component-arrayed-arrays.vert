#version 430
#extension GL_ARB_enhanced_layouts : require
layout(location = 0, component = 1) out float a[2];
layout(location = 0) out float z;
layout(location = 1) out float w;
layout(location = 2, component = 2) out vec2 g[2];
layout(location = 3) out vec2 k;
void main() {
  a[0] = 1.0; a[1] = 2.0; z = 3.0; w = 4.0;
  g[0] = vec2(5.0, 6.0); g[1] = vec2(7.0, 8.0); k = vec2(9.0, 10.0);
  gl_Position = vec4(0.0);
}
