#version 430
layout(local_size_x = 1) in;
struct S { float x; vec3 y; };
struct N { float a; S s; vec2 b; };
struct M { float f; mat2x3 m; };
struct D { double d; dvec3 v; };
layout(std140, row_major, binding = 0) uniform U { float a; S s; N n; M m; } u;
layout(std430, binding = 1) buffer B { float r; S sa[2]; D d; float t; } b;
void main() {
  b.r = u.s.x + u.n.s.x + u.n.b.y + u.m.f + u.m.m[1][2] + u.a;
  b.t = b.sa[1].x + float(b.d.d) + b.sa[0].y.z + float(b.d.v.z);
}
