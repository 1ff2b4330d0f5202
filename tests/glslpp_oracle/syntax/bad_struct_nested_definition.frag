#version 300 es
precision mediump float;
struct Outer {
  struct Inner { float x; } inner;
};
out vec4 colour;
void main() { colour = vec4(1.0); }
