#version 330
void f(int x, void);
void main() { }
