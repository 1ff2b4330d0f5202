#version 430
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(points, max_vertices = 1) out;
layout(location = 0) in vec2 v[][2];
layout(location = 0, component = 2) in vec2 w[];
layout(location = 2) in mat2 m[];
layout(location = 3, component = 2) in float s[];
void main() { gl_Position = vec4(v[1][1], w[2]) + vec4(m[1][1], s[0], 0.0); EmitVertex(); }
