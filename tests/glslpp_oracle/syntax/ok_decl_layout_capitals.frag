#version 410
layout(LOCATION = 0) out vec4 c;
void main() { c = vec4(0.0); }
