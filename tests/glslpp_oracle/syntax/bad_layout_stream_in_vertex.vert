#version 430
layout(stream = 1) out vec4 a;
void main() { }
