#version 420
struct S { float f; int i; };
out vec4 o;
void main() {
  S s = {1.0, true};
  o = vec4(s.f);
}
