#version 400
layout(quads, fractional_odd_spacing, ccw, point_mode) in;
void main() { gl_Position = gl_in[0].gl_Position * gl_TessCoord.x; }
