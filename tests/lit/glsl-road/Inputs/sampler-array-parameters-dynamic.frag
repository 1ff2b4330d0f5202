#version 430
// A dynamic index into a sampler array parameter, and an array of more
// elements than are passed by value.
uniform sampler2D c[3];
uniform sampler2D d[12];
uniform int k;
out vec4 o;
in vec2 uv;
vec4 g(sampler2D a[3], vec2 p) { return texture(a[k], p); }
vec4 f(sampler2D a[12], vec2 p) { return texture(a[11], p); }
void main() { o = g(c, uv) + f(d, uv); }
