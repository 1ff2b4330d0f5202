#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
void main() {
  gl_Position = gl_in[0].gl_Position + vec4(gl_in[1].gl_PointSize);
  EmitVertex();
}
