#version 320 es
layout(triangles, fractional_even_spacing) in;
void main() { gl_Position = gl_in[0].gl_Position * gl_TessCoord.x; }
