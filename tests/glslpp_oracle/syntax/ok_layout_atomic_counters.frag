#version 310 es
precision mediump float;
layout(binding = 0, offset = 4) uniform atomic_uint;
layout(binding = 0) uniform atomic_uint first;
layout(binding = 0) uniform atomic_uint trio[3];
layout(binding = 0) uniform atomic_uint last;
out vec4 colour;
void main() { colour = vec4(1.0); }
