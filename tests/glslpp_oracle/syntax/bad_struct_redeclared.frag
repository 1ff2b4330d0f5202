#version 300 es
precision mediump float;
struct Light { vec3 direction; };
struct Light { vec4 colour; };
out vec4 colour;
void main() { colour = vec4(1.0); }
