#version 410
layout(location = 0) layout(index = 0) out vec4 c;
void main() { c = vec4(0.0); }
