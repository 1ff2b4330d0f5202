#version 430
out gl_PerVertex { float gl_PointSize; vec4 gl_Position; };
void main() { gl_Position = vec4(gl_PointSize); }
