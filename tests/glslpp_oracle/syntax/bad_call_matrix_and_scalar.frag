#version 300 es
precision mediump float;
out vec4 o;
void main() {
  mat3 a = mat3(1.0);
  mat2 m = mat2(a, 1.0);
  o = vec4(m[0], 0.0, 1.0);
}
