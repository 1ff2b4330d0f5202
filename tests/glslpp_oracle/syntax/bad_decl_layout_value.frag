#version 410
layout(location = 4294967296) out vec4 c;
void main() { c = vec4(0.0); }
