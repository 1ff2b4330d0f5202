#version 310 es
// A dynamically uniform index beside a block at binding 2.
precision highp float;
struct S { vec4 v; vec2 w; highp sampler2D t; };
uniform S s[3];
uniform vec4 d;
uniform float g;
layout(std140, binding = 2) uniform U { vec4 a; };
out vec4 c;
void main() { c = s[int(g * 2.0)].v + vec4(s[2].w, 0.0, 0.0) + d + a; }
