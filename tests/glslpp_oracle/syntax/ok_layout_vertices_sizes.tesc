#version 400
out vec4 before[];
layout(vertices = 3) out;
out vec4 after[];
void main() { int t[before.length() == 3 && after.length() == 3 && gl_out.length() == 3 ? 1 : -1]; }
