#version 150
layout(line_strip) in;
layout(points, max_vertices = 1) out;
void main() { }
