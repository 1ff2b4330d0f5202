#version 430
layout(triangles) in;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
in gl_PerVertex { vec4 gl_Position; } gl_in[];
void main() { }
