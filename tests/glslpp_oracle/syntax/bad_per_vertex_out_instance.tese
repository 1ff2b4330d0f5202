#version 430
layout(triangles) in;
out gl_PerVertex { vec4 gl_Position; } o;
void main() { }
