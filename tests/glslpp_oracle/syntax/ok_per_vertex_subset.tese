#version 430
layout(triangles) in;
out gl_PerVertex { highp vec4 gl_Position; float gl_PointSize; float gl_ClipDistance[4]; };
void main() { gl_Position = vec4(0.0); gl_PointSize = 1.0; gl_ClipDistance[3] = 0.0; }
