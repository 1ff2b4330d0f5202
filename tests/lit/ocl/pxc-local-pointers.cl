// Local arrays reached through a helper's parameter and through a select
// between two arrays: both lie in the shared static buffer, so every
// access goes through buffer 0 at the pointer's byte offset. A pointer made
// from an integer has no buffer that can be known: the build fails and
// names the kernel and the line.
// RUN: %pxc %s 2>&1 | FileCheck %s
// RUN: not %pxc %s -DFROM_INTEGER 2>&1 | FileCheck %s --check-prefix=UNKNOWN

// CHECK: kernel 0 reduce
// CHECK: localBlocks
// CHECK-NEXT: 0 index 0 dwords 128 offset -1
// CHECK: l.xfer 20:0.x
// CHECK-NOT: error

void sum_into(local float *scratch, int lid, float v) { scratch[lid] = v; barrier(CLK_LOCAL_MEM_FENCE); }
kernel void reduce(global float *in, global float *out) {
  local float a[64]; local float b[64]; int lid = get_local_id(0);
  sum_into(a, lid, in[get_global_id(0)]);
  local float *p = (lid & 1) ? a : b; p[lid] = 1.0f;
  out[get_group_id(0)] = a[0] + b[1];
}

#ifdef FROM_INTEGER
kernel void from_integer(global const ulong *where) {
  local float *q = (local float *)where[0];
  // UNKNOWN: Kernel "from_integer" reaches local memory through a pointer whose buffer cannot be known at line [[@LINE+1]].
  q[get_local_id(0)] = 2.0f;
}
#endif
