#version 430
layout(local_size_x = 1) in;
uniform int k;
struct S { float x[4]; };
layout(std430, binding = 0) buffer B { float h; float d[]; } bb;
layout(std430, binding = 1) buffer R { int v[10]; int rt; } r;
float[6] f() { return float[6](0.0, 1.0, 2.0, 3.0, 4.0, 5.0); }
S g() { S s; s.x[0] = float(k); return s; }
void main() {
  float a[3] = float[3](1.0, 2.0, 3.0);
  float b[3] = float[3](4.0, 5.0, 6.0);
  float aa[2][5];
  S s = g(), t = g();
  const int n = (k > 0 ? a : b).length();
  float c[n * 2];
  r.v[0] = n;
  r.v[1] = c.length();
  r.v[2] = (k, aa).length();
  r.v[3] = (a = b).length();
  r.v[4] = f().length();
  r.v[5] = float[7](0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0).length();
  r.v[6] = g().x.length();
  r.v[7] = (k > 0 ? s : t).x.length();
  r.v[8] = aa[k].length();
  r.v[9] = (k > 0 ? aa : aa)[1].length();
  r.rt = (bb.d).length();
}
