#version 320 es
precision mediump float;
in vec4 v;
out vec4 o;
vec4 w;
void main() {
  o = interpolateAtCentroid(v);
  o += interpolateAtCentroid(w);
}
