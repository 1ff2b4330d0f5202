#version 150
layout(lines_adjacency) in;
layout(line_strip, max_vertices = 4) out;
void main() { for (int i = 0; i < gl_in.length(); ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); } EndPrimitive(); }
