#version 430
layout(local_size_x = 1) in;
layout(std430, binding = 4) buffer A { uint a[]; } ba;
layout(std430, binding = 1) buffer B { uint b[]; } bb;
void main() { ba.a[0] = bb.b[0] + 1u; }
