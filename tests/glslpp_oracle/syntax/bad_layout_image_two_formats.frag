#version 430
layout(rgba32f, r32f) uniform readonly image2D a;
void main() { }
