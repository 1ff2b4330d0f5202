#version 410
layout(location = -1) out vec4 c;
void main() { c = vec4(0.0); }
