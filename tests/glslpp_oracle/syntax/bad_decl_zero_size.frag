#version 330
float a[0];
void main() { }
