#version 320 es
out Block { layout(location = 1) vec4 a; vec4 b; } block;
void main() { }
