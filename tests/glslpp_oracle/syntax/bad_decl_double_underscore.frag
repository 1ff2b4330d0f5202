#version 330
float a__b;
void main() { }
