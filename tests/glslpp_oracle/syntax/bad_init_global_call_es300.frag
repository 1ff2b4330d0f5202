#version 300 es
precision mediump float;
uniform float u;
float g = sin(u);
out vec4 o;
void main() { o = vec4(g); }
