#version 400
layout(triangles) in;
layout(points, max_vertices = 1) out;
layout(stream = 1) out B { vec4 a; layout(stream = 1) vec4 b; } blk;
void main() { }
