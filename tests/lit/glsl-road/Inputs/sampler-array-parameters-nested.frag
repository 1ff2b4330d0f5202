#version 430
// Sampler arrays of arrays passed to functions: whole, passed on whole
// and as an inner array, and an inner array of a three-dimensional one.
uniform sampler2D unused;
uniform sampler2D s[2][3];
uniform sampler2D t[2][2][2];
out vec4 o;
in vec2 uv;
vec4 g(sampler2D q[3], int j, vec2 c) { return texture(q[j], c); }
vec4 f(sampler2D p[2][3], vec2 c) { return texture(p[1][2], c) + 2.0 * g(p[0], 1, c); }
vec4 h(sampler2D p[2][3], vec2 c) { return f(p, c); }
vec4 e(sampler2D p[2][2], vec2 c) { return texture(p[1][0], c); }
void main() { o = h(s, uv) * e(t[1], uv); }
