#version 430
layout(vertices = 3) out;
out gl_PerVertex { vec4 gl_Position; } gl_out[3];
void main() { }
