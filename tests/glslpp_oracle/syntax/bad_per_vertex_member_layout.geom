#version 320 es
layout(points) in;
layout(points, max_vertices = 1) out;
out gl_PerVertex { highp vec4 gl_Position; layout(location = 0) float gl_PointSize; };
void main() { }
