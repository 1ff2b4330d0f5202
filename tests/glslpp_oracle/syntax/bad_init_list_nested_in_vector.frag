#version 420
out vec4 o;
void main() {
  vec2 v = {{1.0}, 2.0};
  o = vec4(v, v);
}
