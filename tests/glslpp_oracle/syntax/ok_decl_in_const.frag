#version 420
float f(in const float x) { return x; }
void main() { }
