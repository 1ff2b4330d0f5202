#version 430
uniform gl_Foo { vec4 x; };
void main() { }
