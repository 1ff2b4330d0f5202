#version 430
layout(local_size_x = 1) in;
struct S { float x; dvec2 f[2]; };
struct T { float x; double f[2]; };
layout(std140, binding = 2) uniform U {
  float a;
  double d[2];
  float b;
  dvec2 v[2];
  double e[3];
  dvec3 w[2];
  float c;
  S s;
  float g;
  dmat2 m[2];
  layout(row_major) dmat2x3 r;
  dmat3x2 q[2];
  float h;
};
layout(std140, binding = 0) buffer B {
  float a;
  double d[2][2];
  float b;
  T t[2];
  float c;
  layout(row_major) dmat2 m[2];
  float g;
} sb;
layout(std430, binding = 1) buffer L {
  float a;
  double d[2];
  float b;
  dvec2 v[2];
  T t[2];
  float c;
} lb;
layout(std140) uniform A { float a; double d[2]; float b; } ab[2];
void main() {
  sb.a = a + b + c + g + h + float(d[1] + v[1].y + e[2] + w[1].z + s.f[1].y + m[1][1][1] +
                                   r[1][2] + q[1][2][1]);
  sb.b = float(sb.d[1][1] + sb.t[1].f[1] + sb.m[1][1][0]) + sb.c + sb.g;
  lb.c = float(lb.d[1] + lb.v[1].y + lb.t[1].f[1]) + lb.a + lb.b + lb.t[0].x;
  lb.a = ab[1].a + float(ab[1].d[1]) + ab[1].b;
}
