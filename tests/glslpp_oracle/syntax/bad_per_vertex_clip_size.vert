#version 430
out gl_PerVertex { vec4 gl_Position; float gl_ClipDistance[40]; };
void main() { }
