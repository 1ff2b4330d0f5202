#version 300 es
precision mediump float;
out vec4 colour;
void main() {
  int i = 1;
  float f = 2.0;
  colour = vec4(f + i);
}
