#version 430
uniform B { vec4 a; } b[];
void main() { }
