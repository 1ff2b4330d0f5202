#version 430
layout(vertices = 3) out;
in gl_PerVertex { vec4 gl_Position; } gl_in;
void main() { }
