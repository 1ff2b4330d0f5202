#version 400
layout(triangles, invocations = 0) in;
layout(points, max_vertices = 1) out;
void main() { }
