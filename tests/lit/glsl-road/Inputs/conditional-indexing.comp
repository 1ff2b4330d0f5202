#version 430
// Selections from a conditional between shared arrays and between buffer
// members, beside the same selections from a copy (COPY 1).
#define COPY 0
layout(local_size_x = 4) in;
shared float a[4];
shared float c[4];
layout(std430) buffer I { float p[4]; float q[4]; };
layout(std430) buffer O { float r[]; };
uniform bool k;
uniform int i;
void main() {
  int j = i;
  int l = int(gl_LocalInvocationID.x);
  a[gl_LocalInvocationID.x] = float(j);
  c[gl_LocalInvocationID.x] = 1.0;
  barrier();
#if COPY
  float t0[4] = k ? a : c; float e0 = t0[j];
  float t1[4] = k ? p : q; float e1 = t1[l];
#else
  float e0 = (k ? a : c)[j];
  float e1 = (k ? p : q)[l];
#endif
  r[0] = e0 + e1;
}
