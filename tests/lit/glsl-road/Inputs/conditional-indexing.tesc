#version 430
// A selection from a conditional between control inputs, beside the same
// selection from a copy (COPY 1).
#define COPY 0
layout(vertices = 3) out;
in vec2 a[];
in vec2 c[];
out float o[];
uniform bool k;
void main() {
#if COPY
  vec2 t[gl_MaxPatchVertices] = k ? a : c; o[gl_InvocationID] = t[gl_InvocationID].y;
#else
  o[gl_InvocationID] = (k ? a : c)[gl_InvocationID].y;
#endif
}
