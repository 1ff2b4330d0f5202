#version 430
uniform B { in vec4 a; };
void main() { }
