#version 320 es
layout(triangles_adjacency) in;
layout(triangle_strip, max_vertices = 3) out;
in vec4 colour[];
out vec4 c;
void main() { int n[colour.length() == 6 ? 1 : -1]; c = colour[5]; gl_Position = gl_in[0].gl_Position; EmitVertex(); }
