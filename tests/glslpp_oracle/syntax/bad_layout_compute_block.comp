#version 430
layout(local_size_x = 1) in;
in B { vec4 a; };
void main() { }
