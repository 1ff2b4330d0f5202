#version 430
#extension GL_ARB_enhanced_layouts : require
layout(triangles) in;
layout(location = 0) in vec2 v[][2];
layout(location = 0, component = 2) in vec2 w[];
layout(location = 2) patch in mat2 pm;
layout(location = 3, component = 2) patch in vec2 q;
void main() { gl_Position = vec4(v[0][1], w[1]) + vec4(pm[1], q); }
