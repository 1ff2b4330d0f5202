#version 410
#extension GL_ARB_enhanced_layouts : require
layout(location = 1) in mat2 m;
layout(location = 1, component = 2) in vec2 v;
out vec4 o;
void main() { o = vec4(m[1], v); }
