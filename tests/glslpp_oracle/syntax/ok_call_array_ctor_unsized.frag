#version 310 es
precision mediump float;
out vec4 o;
void main() {
  float a[3] = float[](1.0, 2.0, 3.0);
  float b[2][3] = float[][](a, float[3](4.0, 5.0, 6.0));
  o = vec4(a[2], b[1][0], float(a.length()), float(b.length()));
}
