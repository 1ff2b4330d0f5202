#version 410
uniform float u = 1.0;
uniform vec2 w = vec2(1.0, 2.0);
out vec4 o;
void main() { o = vec4(u, w, 1.0); }
