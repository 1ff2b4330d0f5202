#version 150
layout(points, max_vertices = 1) in;
layout(points, max_vertices = 1) out;
void main() { }
