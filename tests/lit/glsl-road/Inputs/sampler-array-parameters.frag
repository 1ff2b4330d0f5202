#version 430
// Whole sampler arrays passed to functions: an unused sampler first, a
// constant index inside the function, an inner array of a sampler array
// of arrays, and an array passed on through a second call.
uniform sampler2D unused;
uniform sampler2D c[2];
uniform sampler2D s[2][2];
out vec4 o;
in vec2 uv;
vec4 g(sampler2D a[2], int i, vec2 p) { return texture(a[i], p); }
vec4 h(sampler2D a[2], vec2 p) { return g(a, 0, p); }
void main() { o = g(c, 1, uv) + 2.0 * h(s[1], uv); }
