#version 330
uniform Lights { vec4 colour[4]; float count; } lights;
layout(std140) uniform Camera { mat4 view; };
out Data { vec4 c; } outData;
void main() { outData.c = lights.colour[0] * view[0]; gl_Position = vec4(0.0); }
