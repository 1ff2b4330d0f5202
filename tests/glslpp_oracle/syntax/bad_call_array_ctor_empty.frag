#version 300 es
precision mediump float;
out vec4 o;
void main() {
  float a[] = float[]();
  o = vec4(a[0]);
}
