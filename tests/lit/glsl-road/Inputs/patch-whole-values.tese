#version 430
layout(triangles) in;
struct S { float f; vec2 g; };
struct U { float h[2]; vec3 c; };
struct T { float a; S s; U u; };
layout(location = 0) patch in S p;
layout(location = 2) patch in float q[2];
layout(location = 4) patch in S q2[2];
layout(location = 8) patch in T t;
layout(location = 0) out vec3 xp;
layout(location = 1) out vec2 xq;
layout(location = 2) out vec3 xq2;
layout(location = 3) out vec4 xt;
layout(location = 4) out vec4 xu;
void main() {
  S p1 = p;
  float q1[2] = q;
  S q21[2] = q2;
  T t1 = t;
  xp = vec3(p1.f, p1.g);
  xq = vec2(q1[0], q1[1]);
  xq2 = vec3(q21[1].f, q21[1].g);
  xt = vec4(t1.a, t1.s.f, t1.s.g);
  xu = vec4(t1.u.h[1], t1.u.c);
  gl_Position = vec4(q21[0].f, q21[0].g, t1.u.h[0]);
}
