#version 400
layout(triangles, equal_spacing) in;
layout(fractional_odd_spacing) in;
void main() { }
