#version 400
in vec4 v[16];
void main() { }
