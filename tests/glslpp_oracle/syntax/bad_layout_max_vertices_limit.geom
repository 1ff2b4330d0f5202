#version 150
layout(triangles) in;
layout(points, max_vertices = 300) out;
void main() { }
