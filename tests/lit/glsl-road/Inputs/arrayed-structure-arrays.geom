#version 430
layout(points) in;
layout(points, max_vertices = 1) out;
struct S { float f; vec2 g; };
struct T { vec3 a; S s[2]; float b; };
layout(location = 0) in S s[][2];
layout(location = 4) in T t[];
uniform int i;
out vec4 c;
void main() {
  c = vec4(s[0][1].f, s[0][1].g, t[0].s[1].f) + vec4(t[0].s[i].g, t[0].b, 0.0);
  gl_Position = c;
  EmitVertex();
}
