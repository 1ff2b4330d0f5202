#version 430
layout(vertices = 3) out;
void main() {}
