#version 400
layout(triangles) in;
layout(vertices = 3) out;
void main() { }
