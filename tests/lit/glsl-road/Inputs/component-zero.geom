#version 430
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(points, max_vertices = 1) out;
layout(location = 0, component = 0) in vec2 v[][2];
layout(location = 2, component = 0) in float f[][3];
layout(location = 0, component = 0) out vec2 o[2];
uniform int i;
void main() {
  o[0] = v[1][1]; o[1] = vec2(f[2][2], f[0][i]);
  gl_Position = vec4(0.0); EmitVertex();
}
