#version 430
// Dynamic indices into a sampler array of arrays parameter.
uniform sampler2D s[2][3];
uniform int i;
uniform int j;
out vec4 o;
in vec2 uv;
vec4 f(sampler2D p[2][3], vec2 c) { return texture(p[i][j], c); }
void main() { o = f(s, uv); }
