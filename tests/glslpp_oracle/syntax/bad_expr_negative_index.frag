#version 330
out vec4 o;
void main() {
  float a[4];
  a[0] = 1.0;
  o = vec4(a[-1]);
}
