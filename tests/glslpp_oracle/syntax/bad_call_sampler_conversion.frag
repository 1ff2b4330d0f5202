#version 300 es
precision mediump float;
uniform sampler2D s;
out vec4 o;
void main() {
  o = vec4(s);
}
