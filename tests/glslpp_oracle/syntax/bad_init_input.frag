#version 410
in float x = 1.0;
out vec4 o;
void main() { o = vec4(x); }
