#version 310 es
layout(local_size_x = 1) in;
buffer B { float b; float a[]; };
void main() { a[0] = b + float(a.length()); }
