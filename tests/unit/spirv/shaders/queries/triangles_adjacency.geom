#version 450
layout(triangles_adjacency) in;
layout(points, max_vertices = 1) out;
void main() {
  gl_Position = gl_in[0].gl_Position;
  EmitVertex();
}
