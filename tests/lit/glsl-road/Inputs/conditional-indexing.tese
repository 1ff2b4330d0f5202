#version 430
// Selections from a conditional between tessellation evaluation inputs
// (per-vertex and patch), beside the same selections from a copy (COPY 1).
#define COPY 0
layout(triangles) in;
in float a[];
in float c[];
patch in float pa[3];
patch in float pc[3];
patch in mat2 pm;
patch in mat2 pn;
uniform bool k;
uniform int i;
void main() {
  int j = i;
#if COPY
  float t0[gl_MaxPatchVertices] = k ? a : c; float e0 = t0[2];
  float t1[3] = k ? pa : pc; float e1 = t1[j];
  mat2 t2 = k ? pm : pn; float e2 = t2[1].y;
#else
  float e0 = (k ? a : c)[2];
  float e1 = (k ? pa : pc)[j];
  float e2 = (k ? pm : pn)[1].y;
#endif
  gl_Position = vec4(e0, e1, e2, 1.0);
}
