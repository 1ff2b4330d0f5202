#version 430
invariant out B { vec4 a; } b;
void main() { }
