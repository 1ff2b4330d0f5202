#version 430
struct S { float f; vec2 g; };
struct T { vec3 a; S s[2]; float b; };
layout(location = 0) out S s[2];
layout(location = 4) out T t;
void main() {
  s[0].f = 1.0; s[0].g = vec2(2.0, 3.0); s[1].f = 4.0; s[1].g = vec2(5.0, 6.0);
  t.a = vec3(7.0); t.s[0].f = 8.0; t.s[0].g = vec2(9.0); t.s[1].f = 10.0; t.s[1].g = vec2(11.0);
  t.b = 12.0;
  gl_Position = vec4(0.0);
}
