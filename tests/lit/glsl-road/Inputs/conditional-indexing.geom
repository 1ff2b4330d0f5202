#version 430
// Selections from a conditional between per-vertex inputs, beside the same
// selections from a copy (COPY 1): both forms compile to one listing.
#define COPY 0
layout(lines) in;
layout(points, max_vertices = 1) out;
struct R { float f; vec2 g; };
in float a[];
in float c[];
in R sa[];
in R sc[];
in float aa[][2];
in float ac[][2];
uniform bool k;
uniform int i;
out float o[3];
void main() {
  int j = i;
#if COPY
  float t0[2] = k ? a : c; o[0] = t0[j];
  R t1[2] = k ? sa : sc; o[1] = t1[1].g.y;
  float t2[2][2] = k ? aa : ac; o[2] = t2[1][j];
#else
  o[0] = (k ? a : c)[j];
  o[1] = (k ? sa : sc)[1].g.y;
  o[2] = (k ? aa : ac)[1][j];
#endif
  EmitVertex();
}
