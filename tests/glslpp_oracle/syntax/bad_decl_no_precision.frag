#version 300 es
float f;
void main() { }
