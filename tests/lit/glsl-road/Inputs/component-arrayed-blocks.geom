#version 410
#extension GL_ARB_enhanced_layouts : require
layout(points) in;
layout(points, max_vertices = 1) out;
in B {
  layout(location = 1, component = 2) vec2 m;
  layout(location = 1) float n;
  layout(location = 3, component = 1) float k;
} b[];
out vec4 o;
void main() {
  o = vec4(b[0].m, b[0].n, b[0].k);
  EmitVertex();
}
