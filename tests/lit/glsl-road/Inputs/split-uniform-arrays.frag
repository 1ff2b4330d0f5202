#version 310 es
// Constant indices only; element 0's data is never read (its sampler is).
precision highp float;
struct S { vec4 v; vec2 w; highp sampler2D t; };
uniform S s[3];
uniform vec4 d;
out vec4 c;
void main() { c = s[1].v + vec4(s[2].w, 0.0, 0.0) + d + texture(s[0].t, vec2(0.0)); }
