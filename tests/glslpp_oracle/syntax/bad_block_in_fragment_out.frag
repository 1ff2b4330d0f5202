#version 430
out B { vec4 a; };
void main() { }
