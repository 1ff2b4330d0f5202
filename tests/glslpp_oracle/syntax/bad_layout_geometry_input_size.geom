#version 320 es
layout(triangles) in;
in vec4 v[2];
layout(points, max_vertices = 3) out;
void main() { }
