#version 430
#extension GL_ARB_enhanced_layouts : require
layout(std140, align = 16) uniform B { vec4 a; layout(align = 64) float b; };
layout(std430, align = 32) buffer D { vec4 d; };
out vec4 o;
void main() { o = a * b + d; }
