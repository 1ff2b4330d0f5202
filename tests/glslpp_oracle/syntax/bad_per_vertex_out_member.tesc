#version 430
layout(vertices = 3) out;
out gl_PerVertex { vec4 gl_Position; } gl_out[];
void main() { gl_out[gl_InvocationID].gl_PointSize = 1.0; }
