#version 420
float f() { return 1; }
out vec4 o;
void main() { o = vec4(f()); }
