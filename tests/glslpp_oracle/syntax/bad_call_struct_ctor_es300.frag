#version 300 es
precision mediump float;
struct S { float f; vec2 v; };
out vec4 o;
void main() {
  S s = S(1, vec2(2.0));
  o = vec4(s.f, s.v, 1.0);
}
