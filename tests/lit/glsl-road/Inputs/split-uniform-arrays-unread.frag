#version 310 es
// Only element 0 read; e before the array, d after it, neither unread one inside it.
precision highp float;
struct S { vec4 v; vec2 w; highp sampler2D t; };
uniform vec4 e;
uniform S s[3];
uniform vec4 d;
out vec4 c;
void main() { c = s[0].v + e; }
