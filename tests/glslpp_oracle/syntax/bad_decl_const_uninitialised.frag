#version 330
const float c;
void main() { }
