#version 320 es
layout(triangles) in;
layout(points) in;
layout(triangle_strip, max_vertices = 3) out;
void main() { }
