#version 430
out gl_PerVertex { vec4 gl_Position; } v;
void main() { }
