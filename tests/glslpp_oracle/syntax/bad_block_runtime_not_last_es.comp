#version 310 es
layout(local_size_x = 1) in;
buffer B { float a[]; float b; };
void main() { }
