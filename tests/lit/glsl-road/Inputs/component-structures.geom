#version 410
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(points, max_vertices = 1) out;
struct S { float f; vec2 g; };
struct T { S s; float h; };
in B {
  layout(location = 0, component = 1) float a;
  layout(location = 1) T t;
  layout(location = 4) S u[2];
  layout(location = 8, component = 2) vec2 z;
} b[];
out vec4 o;
void main() {
  o = vec4(b[0].a + b[1].t.h, b[2].t.s.f + b[0].u[1].f, b[1].t.s.g.y + b[2].u[1].g.x, b[0].z.y);
  EmitVertex();
}
