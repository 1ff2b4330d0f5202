#version 430
struct Big { vec4 a[200000000]; vec4 b[100000000]; };
void main() { }
