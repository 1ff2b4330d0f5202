#version 430
// Arrays of structures holding samplers passed to functions: whole, with
// data members beside the samplers, and a structure of samplers alone,
// whole and one element.
struct L { sampler2D t; float f; vec2 g; };
struct S { sampler2D t; };
uniform sampler2D unused;
uniform L ls[3];
uniform S ss[2];
out vec4 o;
in vec2 uv;
vec4 f(L a[3], vec2 p) { return texture(a[2].t, p) * a[0].f + vec4(a[1].g, a[2].f, 0.0); }
vec4 g(S a[2], vec2 p) { return texture(a[1].t, p); }
vec4 h(S a, vec2 p) { return texture(a.t, p); }
void main() { o = f(ls, uv) + g(ss, uv) * h(ss[0], uv); }
