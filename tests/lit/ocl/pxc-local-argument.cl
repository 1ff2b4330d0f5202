// A reduction through a __local pointer argument: the runtime sizes that
// block, so the record's first local block carries the dynamic-size marker
// (all ones) and the listing says so, with the kernel's own blocks after it.
// RUN: %pxc %s | FileCheck %s

// CHECK: kernel 0 reduce
// CHECK: args 3
// CHECK: 2 reg {{.*}} pointer 1 {{.*}} address 3 {{.*}} name "scratch"
// CHECK: localBlocks [[N:[0-9]+]] localDwords
// CHECK-NEXT: 0 index 0 dwords dynamic offset -1

kernel void reduce(global const float *in, global float *out, local float *scratch) {
  size_t l = get_local_id(0);
  scratch[l] = in[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  for (size_t s = get_local_size(0) / 2; s > 0; s /= 2) {
    if (l < s)
      scratch[l] += scratch[l + s];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  if (l == 0)
    out[get_group_id(0)] = scratch[0];
}
