#version 430
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(points, max_vertices = 1) out;
layout(location = 0, component = 1) in float a[][2];
layout(location = 0) in float z[];
layout(location = 1) in float w[];
layout(location = 2, component = 2) in vec2 g[][2];
layout(location = 3) in vec2 k[];
out vec4 o;
void main() {
  o = vec4(a[1][1], z[1], g[2][1]) + vec4(w[0], k[2], a[0][0]);
  EmitVertex();
}
