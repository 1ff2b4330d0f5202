#version 430
// Selections from the value of a conditional (and of other operators),
// each beside the same selection from a copy of that value: with COPY 1
// the copy is made first, and both forms must compile to one listing.
#define COPY 0
struct R { float f; vec2 g; };
uniform float u[3];
uniform float w[3];
uniform float x[2][3];
uniform float y[2][3];
uniform R s[2];
uniform R r[2];
uniform mat3 m;
uniform mat3 n;
uniform vec4 v;
uniform vec4 z;
layout(std140, row_major) uniform B { mat3 bm; mat3 bn; float bp[4]; float bq[4]; };
layout(std430) buffer S { vec2 p[3]; vec2 q[3]; } sb;
uniform bool k;
uniform bool h;
uniform int i;
out float o[12];
void main() {
  int j = i;
#if COPY
  float t0[3] = k ? u : w; o[0] = t0[1];
  float t1[3] = k ? u : w; o[1] = t1[j];
  float t2[4] = k ? bp : bq; o[2] = t2[3];
  vec2 t3[3] = k ? sb.p : sb.q; o[3] = t3[j].y;
  R t4[2] = k ? s : r; o[4] = t4[1].g.y;
  float t5[2][3] = k ? x : y; o[5] = t5[1][j];
  mat3 t6 = k ? m : n; o[6] = t6[j].z;
  mat3 t7 = k ? bm : bn; o[7] = t7[1].z;
  vec4 t8 = k ? v : z; o[8] = t8[j];
  float t9[3] = k ? (h ? u : w) : x[j]; o[9] = t9[2];
  vec4 t10 = v + z; o[10] = t10[j];
  mat3 t11 = m * n; o[11] = t11[2].x;
#else
  o[0] = (k ? u : w)[1];
  o[1] = (k ? u : w)[j];
  o[2] = (k ? bp : bq)[3];
  o[3] = (k ? sb.p : sb.q)[j].y;
  o[4] = (k ? s : r)[1].g.y;
  o[5] = (k ? x : y)[1][j];
  o[6] = (k ? m : n)[j].z;
  o[7] = (k ? bm : bn)[1].z;
  o[8] = (k ? v : z)[j];
  o[9] = (k ? (h ? u : w) : x[j])[2];
  o[10] = (v + z)[j];
  o[11] = (m * n)[2].x;
#endif
  gl_Position = vec4(0.0);
}
