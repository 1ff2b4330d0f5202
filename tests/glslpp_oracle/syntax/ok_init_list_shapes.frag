#version 430
struct S { float f; int i; vec2 v[2]; };
out vec4 o;
const vec2 k = {1.0, 2.0};
void main() {
  vec4 v = {1.0, 2.0, 3.0, 4};
  float a[] = {1.0, 2.0};
  float b[2][2] = {{1.0, 2.0}, {3.0, 4.0}};
  mat2 m = {{1.0, 0.0}, vec2(0.0, 1.0)};
  S s = {1, 2, {vec2(1.0), {2.0, 3.0}}};
  o = v + vec4(a[1], b[1][1], m[1]) + vec4(s.v[1], k);
}
