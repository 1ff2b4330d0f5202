// Structures copied whole, passed to and returned from helpers.
// RUN: %clang_cl -disable-O0-optnone -cl-std=CL2.0 %s | %retarget64 | %writer_outcome -disable-optimisations
// RUN: %clang_cl_O2 -cl-std=CL2.0 %s | %retarget64 | %writer_outcome

typedef struct {
  int key;
  short tag;
  char flag;
  float weight;
} Entry;

Entry swapped(Entry e) {
  Entry r = e;
  r.key = -e.key;
  r.tag = (short)(e.tag + 1);
  return r;
}

kernel void copy_pairs(global Entry *dst, global const Entry *src, int i) {
  Entry local_copy = src[i];
  dst[i] = swapped(local_copy);
  dst[i + 1] = src[i];
}
