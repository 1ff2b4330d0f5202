#version 430
flat out B { vec4 a; };
void main() { }
