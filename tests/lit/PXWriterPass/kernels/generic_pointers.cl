// Generic pointers into global memory: a helper that takes one, and casts
// back to the global space.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

__attribute__((noinline)) int bump(int *p, int by) {
  *p += by;
  return *p;
}

kernel void through_generic(global int *g, int i) {
  int a = bump(&g[i], 1);
  int b = bump(g + 2, a);
  global int *back = to_global(&g[i]);
  back[1] = a + b;
}
