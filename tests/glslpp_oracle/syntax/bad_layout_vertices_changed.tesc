#version 400
layout(vertices = 3) out;
layout(vertices = 4) out;
void main() { }
