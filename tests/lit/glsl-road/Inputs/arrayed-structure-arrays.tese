#version 430
layout(triangles) in;
struct S { float f; vec2 g; };
struct T { vec3 a; S s[2]; float b; };
layout(location = 0) in S so[][2];
layout(location = 4) in T to[];
layout(location = 10) patch in S ps[2];
layout(location = 14) patch in T pt;
uniform int i;
void main() {
  gl_Position = vec4(so[1][1].f, so[2][1].g, to[0].s[i].f) + vec4(to[1].b, ps[1].f, pt.s[1].g.y, pt.b);
}
