#version 430
layout(location = 2) uniform B { vec4 a; };
void main() { }
