// APIInfo of OpenCL C kernels compiled by clang 14 and retargeted to zyt64:
// entry points sorted by name, required work-group sizes, program-scope
// globals numbered in module order.
// RUN: %clang_cl -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes=print-api-info - | FileCheck %s

// CHECK: API kind: 1 (OpenCL)
// CHECK-NEXT: shader stage: 3 (GLCompute)
// CHECK-NEXT: entry points: @ab @abc @b @zeta{{$}}
// CHECK-NEXT: enqueued kernels:{{$}}
// CHECK-NEXT: kernels: @ab @abc @b @zeta{{$}}
// CHECK-NEXT: work-group size of @ab: 8 4 2 (64 invocations)
// CHECK-NEXT: work-group size of @zeta: 16 1 1 (16 invocations)
// CHECK-NEXT: global ordinal of @first: 0
// CHECK-NEXT: global ordinal of @second: 1
// CHECK-NOT: global ordinal

global int first = 1;
global int second = 2;
constant int table[2] = {3, 4};

static int helper(int x) { return x + first; }

kernel void b(global int *out) { out[0] = helper(1); }
kernel __attribute__((reqd_work_group_size(16, 1, 1))) void zeta(global int *out) { out[0] = second; }
kernel __attribute__((reqd_work_group_size(8, 4, 2))) void ab(global int *out) { out[0] = table[1]; }
kernel void abc(global int *out, local int *scratch) { scratch[0] = 1; out[0] = scratch[0]; }
