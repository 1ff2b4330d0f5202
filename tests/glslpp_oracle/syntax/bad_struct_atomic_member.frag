#version 430
struct S { atomic_uint c; };
void main() { }
