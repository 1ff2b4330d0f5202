#version 400
layout(vertices = 3) out;
layout(triangles) in;
void main() { }
