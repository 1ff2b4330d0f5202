#version 430
layout(triangles) in;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = gl_in[0].gl_Position * gl_TessCoord.x; }
