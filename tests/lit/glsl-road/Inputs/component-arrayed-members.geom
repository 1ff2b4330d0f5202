#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(points, max_vertices = 1) out;
in B {
  layout(location = 1, component = 2) vec2 m;
  layout(location = 2) float n[2];
  layout(location = 4) mat2 q;
  layout(location = 6, component = 1) float k;
} b[];
out vec4 o;
void main() { o = vec4(b[1].m, b[2].n[1], b[0].q[1][1]) + vec4(b[1].k); EmitVertex(); }
