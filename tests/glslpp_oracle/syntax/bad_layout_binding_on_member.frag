#version 430
uniform B { layout(binding = 1) vec4 a; };
void main() { }
