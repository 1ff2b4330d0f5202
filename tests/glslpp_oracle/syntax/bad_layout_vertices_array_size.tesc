#version 400
layout(vertices = 3) out;
out vec4 v[4];
void main() { }
