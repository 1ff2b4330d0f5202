#version 420
float f() { return vec2(1.0); }
out vec4 o;
void main() { o = vec4(f()); }
