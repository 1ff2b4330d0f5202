#version 320 es
layout(points) in;
layout(points, max_vertices = 1) out;
in gl_PerVertex { highp vec4 gl_Position; } gl_in[];
out gl_PerVertex { highp vec4 gl_Position; };
void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }
