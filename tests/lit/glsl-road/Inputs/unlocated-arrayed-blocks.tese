#version 430
layout(triangles) in;
patch in PB { vec4 x; float y; };
patch in float q;
layout(location = 0) in vec4 a[];
in VB { vec4 x; float y; } vb[];
in float n[];
void main() { gl_Position = x + a[0] + vec4(y, q, vb[1].y, n[2]); }
