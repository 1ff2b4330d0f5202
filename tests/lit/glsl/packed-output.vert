// A stage output is never padded: mat3 is "m3x3packed", nine words, in
// the vertex-output address space.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
out mat3 m;
void main() {}

// CHECK-DAG: %m3x3packed = type { [3 x { <3 x float> }] }
// CHECK-DAG: @_I9{{v[0-9a-f]+}} = external addrspace(13) global %m3x3packed
