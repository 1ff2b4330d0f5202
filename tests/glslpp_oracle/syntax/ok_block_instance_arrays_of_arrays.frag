#version 430
uniform B { vec4 a; } b[2][3];
out vec4 o;
void main() { o = b[1][2].a; }
