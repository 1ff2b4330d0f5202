#version 330
out vec4 o;
void main() {
  float a = b + 1.0;
  float b = 1.0;
  o = vec4(a);
}
