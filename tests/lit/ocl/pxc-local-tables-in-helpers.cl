// Two kernels that each keep a local table of their own in a private
// context structure, read back by shared out-of-line helpers (the shape of
// hash libraries): the helpers reach the shared static buffer at the
// pointer's byte offset. A context holding a pointer made from an integer
// still fails, naming its kernel and the line.
// RUN: %pxc %s 2>&1 | FileCheck %s
// RUN: not %pxc %s -DFROM_INTEGER 2>&1 | FileCheck %s --check-prefix=UNKNOWN

// CHECK-LABEL: kernel 0 ka
// CHECK: localBlocks
// CHECK-NEXT: 0 index 0 dwords 16 offset -1
// CHECK: l.xfer 0:{{[0-9]+}}.x(t4), 20:0.xxxx(t4)
// CHECK-LABEL: kernel 1 kb
// CHECK: localBlocks
// CHECK-NEXT: 0 index 0 dwords 20 offset -1
// CHECK: l.xfer 0:{{[0-9]+}}.x(t4), 20:0.xxxx(t4)
// CHECK-NOT: cannot be known

typedef struct { uint h[2]; local uint *tab; } ctx_t;
// UNKNOWN: Kernel "kc" reaches local memory through a pointer whose buffer cannot be known in function "leaf{{.*}}" at line [[@LINE+1]].
__attribute__((noinline)) uint leaf(local uint *t, uint i) { return t[i & 15]; }
__attribute__((noinline)) void absorb(ctx_t *c, uint v) { c->h[v & 1] += leaf(c->tab, v); }

kernel void ka(global uint *out) {
  local uint ta[16];
  uint l = get_local_id(0);
  ta[l] = l;
  barrier(CLK_LOCAL_MEM_FENCE);
  ctx_t c = {{0, 0}, ta};
  absorb(&c, l);
  out[l] = c.h[0] + c.h[1];
}

kernel void kb(global uint *out) {
  local uint pad[4];
  local uint tb[16];
  uint l = get_local_id(0);
  pad[l & 3] = 0;
  tb[l] = 2 * l;
  barrier(CLK_LOCAL_MEM_FENCE);
  ctx_t c = {{0, 0}, tb};
  absorb(&c, l + pad[l & 3]);
  out[l] = c.h[0] + c.h[1];
}

#ifdef FROM_INTEGER
kernel void kc(global uint *out, ulong where) {
  ctx_t c = {{0, 0}, (local uint *)where};
  absorb(&c, 1);
  out[0] = c.h[1];
}
#endif
