#version 300 es
precision mediump float;
out vec4 o;
void g(out float x) { x = 1.0; }
void h(inout vec2 v) { v *= 2.0; }
float k(float x, int n) { return x * float(n); }
void main() {
  float y;
  vec2 v = vec2(1.0);
  g(y);
  h(v);
  o = vec4(y, v, k(y, 2));
}
