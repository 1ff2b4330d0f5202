#version 430
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(points, max_vertices = 1) out;
in B {
  layout(location = 3) vec4 m;
  layout(location = 1) vec2 n;
} b[];
out vec4 o;
void main() {
  o = b[0].m + vec4(b[1].n, 0.0, 0.0);
  EmitVertex();
}
