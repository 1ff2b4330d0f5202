#version 430
out B { invariant vec4 a; } blk;
void main() { }
