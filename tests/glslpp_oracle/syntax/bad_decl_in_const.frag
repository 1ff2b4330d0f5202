#version 410
float f(in const float x);
void main() { }
