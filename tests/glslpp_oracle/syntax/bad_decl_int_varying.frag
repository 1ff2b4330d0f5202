#version 300 es
precision mediump float;
in ivec2 a;
out vec4 c;
void main() { c = vec4(a, 0, 1); }
