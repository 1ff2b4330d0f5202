// Private arrays and structs of an OpenCL kernel compiled by clang, under the
// 64-bit OpenCL layout: three-element vectors take four slots.
// RUN: %clang_cl -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes=print-type-sizes - | FileCheck %s

// CHECK: three-element vectors: 4 slots
// CHECK: pointer slots: 0:2 1:2 2:2 3:2 4:2 5:2
// CHECK: k %v: [4 x <3 x float>] dwords=16 store=64 alloc=64 align=16
// CHECK: k %s: %struct.pair dwords=2 store=8 alloc=8 align=4

struct pair { short a; float b; };

kernel void k(global float *out) {
  float3 v[4];
  struct pair s;
  v[0] = (float3)(1.0f);
  s.b = v[0].x;
  *out = s.b;
}
