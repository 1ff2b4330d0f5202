#version 420
uniform float u;
const float g = u;
out vec4 o;
void main() { o = vec4(g); }
