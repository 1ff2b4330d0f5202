#version 300 es
precision mediump float;
out vec4 o;
void main() {
  vec4 a = vec4(1.0);
  o = vec4(vec3(a, 1.0), 1.0);
}
