#version 400
layout(isolines, equal_spacing, cw) in;
void main() { gl_Position = gl_in[0].gl_Position; }
