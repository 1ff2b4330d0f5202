// A compute shader's binary: the work-group built-ins and the buffer block
// come back in the interface table, and the compile from the intermediate
// makes the same program. The shared array's name, not part of the
// interface, is anonymous.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %pxc %s --interface-table --binary-out=%t/shader.bin > %t/compiled
// RUN: %pxc --binary-in=%t/shader.bin --interface-table | FileCheck %s
// RUN: %pxc --binary-in=%t/shader.bin --binary-recompile --interface-table > %t/again
// RUN: diff %t/compiled %t/again
#version 310 es
layout(local_size_x = 8) in;
layout(std430, binding = 0) buffer Data { uint values[]; } data;
shared uint tile[8];
void main() {
  uint i = gl_LocalInvocationIndex;
  tile[i] = data.values[i] * 3u;
  barrier();
  data.values[i + 8u] = tile[7u - i] + gl_WorkGroupID.y;
}

// CHECK: binary shader 0: compute, identifier 0x0, 1 block, plain first
// CHECK-NEXT: shader compute
// CHECK: barrier
// CHECK: interface table {{[0-9]+}} entries
// CHECK-DAG: "gl_WorkGroupID" storage 21 type 16 built-in 118
// CHECK-DAG: "Data.values" storage 8
// CHECK: block "Data" binding 0 elements 1 active 1
// CHECK: intermediate version 310
// CHECK: KW_Shared
// CHECK-NEXT: KW_Uint
// CHECK-NEXT: 440 Identifier "_{{[0-9]+}}"
