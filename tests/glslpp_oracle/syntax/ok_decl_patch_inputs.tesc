#version 400
in vec4 v[];
void main() { }
