#version 430
#extension GL_ARB_enhanced_layouts : require
layout(location = 0) in vec2 v[2];
layout(location = 0, component = 2) in vec2 w;
layout(location = 2) in mat2 m;
layout(location = 3, component = 2) in float s;
out vec4 c;
void main() { c = vec4(v[1], w) + vec4(m[1], s, 0.0); }
