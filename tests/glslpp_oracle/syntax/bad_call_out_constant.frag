#version 300 es
precision mediump float;
out vec4 o;
void g(out float x) { x = 1.0; }
void main() {
  g(1.0);
  o = vec4(0.0);
}
