#version 400
patch in vec4 p;
void main() { }
