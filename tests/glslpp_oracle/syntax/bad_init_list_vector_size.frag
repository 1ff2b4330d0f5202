#version 420
out vec4 o;
void main() {
  vec4 v = {1.0, 2.0, 3.0};
  o = v;
}
