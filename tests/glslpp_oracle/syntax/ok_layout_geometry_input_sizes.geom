#version 320 es
in vec4 before[];
layout(triangles) in;
in vec4 after[];
layout(points, max_vertices = 3) out;
void main() { int t[before.length() == 3 && after.length() == 3 ? 1 : -1]; gl_Position = before[0] + after[2]; EmitVertex(); }
