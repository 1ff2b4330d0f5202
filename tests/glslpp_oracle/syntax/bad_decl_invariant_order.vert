#version 410
highp invariant out vec4 v;
void main() { v = vec4(0.0); }
