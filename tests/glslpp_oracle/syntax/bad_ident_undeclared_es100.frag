#version 100
precision mediump float;
varying vec2 uv;
void main() {
  vec2 st = uv * 2.0;
  gl_FragColor = vec4(st, undeclared, 1.0);
}
