#version 330
in bool b;
void main() { }
