#version 420
out vec4 o;
void main() {
  float a[3] = {1.0, 2.0};
  o = vec4(a[0]);
}
