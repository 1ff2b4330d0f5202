#version 310 es
precision mediump float;
float f() {
  return;
}
void main() {}
