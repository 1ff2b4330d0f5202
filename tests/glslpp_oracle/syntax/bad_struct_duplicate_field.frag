#version 300 es
precision mediump float;
struct Pair { float a; vec2 b; float a; };
out vec4 colour;
void main() { colour = vec4(1.0); }
