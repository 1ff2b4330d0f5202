#version 330
uniform float u;
uniform float u;
void main() { }
