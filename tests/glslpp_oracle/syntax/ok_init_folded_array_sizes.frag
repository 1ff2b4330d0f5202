#version 430
const ivec3 V = ivec3(1, 2, 5);
const int L[3] = int[3](4, 6, 7);
struct S { int n; float f; };
const S s = S(3, 1.0);
float a[V.z];
float b[L[1]];
float c[s.n];
float d[a.length()];
out vec4 o;
void main() { o = vec4(a[4] + b[5] + c[2] + d[4]); }
