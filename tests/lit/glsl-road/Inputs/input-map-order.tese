#version 430
layout(triangles) in;
in vec4 a[];
patch in float p;
in float b[];
void main() {
  gl_Position = vec4(b[1], p, gl_in[2].gl_PointSize, 0.0) + a[0] + gl_in[0].gl_Position;
}
