#version 330
layout(index = 1) out vec4 factor;
void main() { factor = vec4(0.5); }
