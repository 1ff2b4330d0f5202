#version 320 es
precision mediump float;
layout(blend_support_multiply) out vec4 colour;
void main() { colour = vec4(1.0); }
