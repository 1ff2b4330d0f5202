#version 430
layout(vertices = 3) out;
struct S { float f; vec2 g; };
struct T { vec3 a; S s[2]; float b; };
layout(location = 0) in S s[][2];
layout(location = 4) in T t[];
layout(location = 0) out S so[][2];
layout(location = 4) out T to[];
layout(location = 10) patch out S ps[2];
layout(location = 14) patch out T pt;
uniform int i;
void main() {
  so[gl_InvocationID][1].f = s[1][1].f;
  so[gl_InvocationID][1].g = s[2][1].g;
  to[gl_InvocationID].s[i].f = t[0].s[i].f;
  to[gl_InvocationID].b = t[1].b;
  ps[1].f = 1.0;
  pt.s[1].g = vec2(2.0);
  pt.b = 3.0;
  gl_TessLevelOuter[0] = 1.0;
}
