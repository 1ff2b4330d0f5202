#version 430
// Inner arrays of sampler array of arrays parameters passed on at
// dynamic indices: one level, and two levels of a three-dimensional one.
uniform sampler2D s[2][3];
uniform sampler2D t[2][3][2];
uniform int k;
uniform int j;
out vec4 o;
in vec2 uv;
vec4 g(sampler2D q[3], vec2 c) { return texture(q[2], c); }
vec4 f(sampler2D p[2][3], vec2 c) { return g(p[k], c); }
vec4 e(sampler2D r[2], vec2 c) { return texture(r[1], c); }
vec4 d(sampler2D q[3][2], vec2 c) { return e(q[j], c); }
vec4 b(sampler2D p[2][3][2], vec2 c) { return d(p[k], c); }
void main() { o = f(s, uv) + 2.0 * b(t, uv); }
