// A compute shader with shared memory and a barrier: the records the back
// end received (read back from its hardware code), and the interface table
// with the work-group built-ins and the buffer block with its member.
// RUN: %pxc %s --interface-table | FileCheck %s --implicit-check-not=problem:
#version 310 es
layout(local_size_x = 8) in;
layout(std430, binding = 0) buffer B { uint v[]; } b;
shared uint tile[8];
void main() {
  uint i = gl_LocalInvocationIndex;
  tile[i] = b.v[i] * 3u;
  barrier();
  b.v[i + 8u] = tile[7u - i] + gl_WorkGroupID.y;
}

// CHECK: shader compute
// CHECK-NEXT: program flags
// CHECK-NEXT: hardware code {{[0-9]+}} bytes, [[N:[0-9]+]] records
// CHECK-NEXT: insts [[N]]
// CHECK-NEXT: 0: func 9:-1
// CHECK: ld.g
// CHECK: l.xfer 20:
// CHECK: barrier
// CHECK: st.g
// CHECK: ret
// CHECK: interface table {{[0-9]+}} entries
// CHECK-DAG: "gl_WorkGroupID" storage 21 type 16 built-in 118
// CHECK-DAG: "B" storage 8 type 121 {{.*}} of "B"
// CHECK-DAG: "B.v" storage 8 type 14 elements 1 outermost -1
// CHECK: block "B" binding 0 elements 1 active 1
