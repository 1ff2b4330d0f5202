#version 430
layout(triangles) in;
struct S { float f; vec2 g; };
layout(std140) uniform U { S us; };
layout(location = 0) in S s[];
uniform int i;
void main() {
  S x = (i > 0) ? s[0] : S(1.0, vec2(2.0));
  S y = (i > 1) ? us : s[2];
  gl_Position = vec4(x.f, x.g.y, y.f, y.g.x);
}
