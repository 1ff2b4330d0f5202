#version 430
layout(vertices = 3) out;
struct S { float f; vec2 g; };
struct U { float h[2]; vec3 c; };
struct T { float a; S s; U u; };
layout(location = 0) patch out S p;
layout(location = 2) patch out float q[2];
layout(location = 4) patch out S q2[2];
layout(location = 8) patch out T t;
layout(location = 0) in float v[];
void main() {
  p = S(v[0], vec2(v[1], v[2]));
  q = float[2](3.0, 4.0);
  q2 = S[2](S(5.0, vec2(6.0, 7.0)), S(8.0, vec2(9.0, 10.0)));
  t = T(11.0, S(12.0, vec2(13.0, 14.0)), U(float[2](15.0, 16.0), vec3(17.0, 18.0, 19.0)));
  gl_TessLevelOuter[0] = 1.0;
}
