// A generic pointer into local memory handed to a helper: the local
// variable escapes, and the kernel's own accesses still find its buffer.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

__attribute__((noinline)) int bump(int *p, int by) {
  *p += by;
  return *p;
}

kernel void local_through_generic(global int *g, int i) {
  local int l[4];
  l[i & 3] = i;
  g[0] = bump(&l[i & 3], 2);
}
