#version 430
// Inputs read in an order other than their declarations: each takes the
// next input-map entry on its first read.
layout(triangles) in;
layout(points, max_vertices = 1) out;
in vec4 a[];
in float b[];
in VB { vec2 u; float v; } vb[];
in float unread[];
out vec4 r;
void main() {
  r = vec4(vb[0].v, b[1], gl_in[2].gl_PointSize, 0.0) + a[0] + vec4(vb[1].u, 0.0, 0.0);
  gl_Position = gl_in[0].gl_Position;
  EmitVertex();
}
