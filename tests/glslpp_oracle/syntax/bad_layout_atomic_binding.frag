#version 310 es
precision mediump float;
layout(binding = 0) uniform atomic_uint hits;
layout(binding = 5) uniform atomic_uint misses;
out vec4 colour;
void main() { colour = vec4(1.0); }
