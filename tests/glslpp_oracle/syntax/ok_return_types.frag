#version 310 es
precision mediump float;
int f(int i);
vec2 g(int i) { return vec2(f(i)); }
int f(int i) { return i; }
void main() { if (g(1).x > 0.0) return; }
