#version 430
layout(triangles) in;
in vec4 p[];
uniform vec2 u;
void main() { gl_Position = p[1] + vec4(u.y, float(gl_PatchVerticesIn), 0.0, 0.0); }
