#version 420
out vec4 o;
void main() {
  float f = {1.0};
  o = vec4(f);
}
