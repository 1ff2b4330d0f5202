#version 430
layout(lines) in;
layout(points, max_vertices = 1) out;
struct S { float f; vec2 g; };
layout(std140) uniform U { S us; };
layout(location = 0) in S s[];
layout(location = 0) out S a;
layout(location = 2) out S b;
layout(location = 4) out S c;
layout(location = 6) out S d;
layout(location = 8) out S e;
uniform int i;
int k = 0;
S counted() { k++; return S(float(k), vec2(3.0)); }
S second() { return s[1]; }
void main() {
  S l = us;
  a = (i > 0) ? s[0] : S(1.0, vec2(2.0));
  b = (i > 1) ? us : s[1];
  c = (i > 2) ? s[0] : l;
  d = (i > 3) ? s[1] : counted();
  e = second();
  EmitVertex();
}
