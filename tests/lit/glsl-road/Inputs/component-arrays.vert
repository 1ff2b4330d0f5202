#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 0, component = 2) out vec2 a[3];
layout(location = 0, component = 0) out vec2 b[3];
layout(location = 3, component = 0) out float x[2];
layout(location = 3, component = 1) out float z;
layout(location = 7, component = 2) out double d[2];
layout(location = 7, component = 0) out double e[2];
uniform float u;
void main() {
  for (int i = 0; i < 3; ++i) {
    a[i] = vec2(u, 2.0 * float(i));
    b[i] = vec2(3.0, float(i));
  }
  x[0] = 4.0; x[1] = 5.0; z = 6.0;
  d[0] = 1.0lf; d[1] = 2.0lf; e[0] = 3.0lf; e[1] = 4.0lf;
  gl_Position = vec4(0.0);
}
