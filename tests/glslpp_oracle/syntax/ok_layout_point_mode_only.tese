#version 400
layout(point_mode) in;
layout(quads) in;
void main() { }
