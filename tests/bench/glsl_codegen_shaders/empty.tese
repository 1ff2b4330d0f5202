#version 430
layout(triangles) in;
void main() {}
