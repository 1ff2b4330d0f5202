#version 430
out gl_PerVertex { vec4 gl_Position; float foo; };
void main() { gl_Position = vec4(1.0); }
