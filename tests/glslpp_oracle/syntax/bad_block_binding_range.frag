#version 310 es
precision mediump float;
layout(std140, binding = 500) uniform Settings { vec4 tint; };
out vec4 colour;
void main() { colour = tint; }
