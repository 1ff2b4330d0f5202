#version 430
layout(triangles) in;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
void main() { gl_Position = vec4(gl_in[0].gl_PointSize); }
