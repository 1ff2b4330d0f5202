#version 330
out vec4 o;
float brightness(vec3 c) { return dot(c, vec3(0.3, 0.6, 0.1)); }
void main() {
  vec3 c = vec3(0.5);
  o = vec4(c, brightness);
}
