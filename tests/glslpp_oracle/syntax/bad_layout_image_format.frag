#version 310 es
precision mediump float;
layout(rgba8, binding = 0) uniform readonly highp iimage2D picture;
out vec4 colour;
void main() { colour = vec4(1.0); }
