#version 430
in gl_PerVertex { vec4 gl_Position; };
void main() { }
