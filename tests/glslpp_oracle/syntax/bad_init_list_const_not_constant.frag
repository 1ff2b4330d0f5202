#version 410
#extension GL_ARB_shading_language_420pack : enable
uniform float u;
out vec4 o;
const vec2 v = {u, 1.0};
void main() {
  o = vec4(v, v);
}
