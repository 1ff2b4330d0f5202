#version 430
out gl_PerVertex { float gl_PointSize; };
void main() { gl_PointSize = 2.0; }
