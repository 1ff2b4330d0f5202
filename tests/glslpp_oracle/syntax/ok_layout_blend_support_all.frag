#version 310 es
#extension GL_KHR_blend_equation_advanced : require
precision mediump float;
layout(blend_support_all_equations) out;
out vec4 colour;
void main() { colour = vec4(1.0); }
