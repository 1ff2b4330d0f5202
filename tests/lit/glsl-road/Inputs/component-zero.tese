#version 430
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(location = 0, component = 0) in vec2 c[][2];
layout(location = 2, component = 0) patch in float p[3];
layout(location = 0, component = 0) out vec2 t[2];
void main() {
  t[0] = c[0][1]; t[1] = c[2][1] * p[1];
  gl_Position = vec4(p[2]);
}
