#version 320 es
layout(location = 0) out gl_PerVertex { highp vec4 gl_Position; };
void main() { }
