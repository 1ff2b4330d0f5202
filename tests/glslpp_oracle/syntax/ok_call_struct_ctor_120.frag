#version 120
struct S { float f; vec2 v; };
void main() {
  S s = S(1, vec2(2.0));
  gl_FragColor = vec4(s.f, s.v, 1.0);
}
