#version 330
float gl_Mine;
void main() { }
