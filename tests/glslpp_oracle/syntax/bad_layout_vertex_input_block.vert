#version 430
in B { vec4 a; };
void main() { }
