#version 430
// Selections from a conditional between fragment inputs, beside the same
// selections from a copy (COPY 1).
#define COPY 0
struct R { float f; vec2 g; };
layout(location = 0) in float a[2];
layout(location = 2) in float c[2];
layout(location = 4) in R s[2];
layout(location = 10) in R r[2];
uniform bool k;
out vec4 o;
void main() {
#if COPY
  float t0[2] = k ? a : c;
  R t1[2] = k ? s : r;
  o = vec4(t0[1], t1[1].f, 0.0, 1.0);
#else
  o = vec4((k ? a : c)[1], (k ? s : r)[1].f, 0.0, 1.0);
#endif
}
