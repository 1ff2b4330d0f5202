#version 310 es
precision mediump float;
uniform float u = 1.0;
out vec4 o;
void main() { o = vec4(u); }
