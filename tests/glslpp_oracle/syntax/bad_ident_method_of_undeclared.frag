#version 310 es
precision mediump float;
out vec4 o;
void main() {
  o = vec4(float(weights.length()));
}
