#version 430
out gl_PerVertex { vec3 gl_Position; };
void main() { }
