#version 430
coherent uniform B { vec4 a; };
void main() { }
