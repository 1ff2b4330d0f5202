#version 430
layout(std140) B { vec4 a; } b;
void main() { vec4 x = b.a; }
