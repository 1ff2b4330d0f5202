// Reachability from each kernel of an OpenCL C program compiled by clang 14,
// and the call trees that use each program-scope global.
// RUN: %clang_cl -cl-std=CL2.0 %s | %retarget64 | %pxopt -passes=print-callgraph-info - | FileCheck %s

// CHECK-DAG: @scale reaches: @twice @add_bias{{$}}
// CHECK-DAG: @twice reaches: @add_bias{{$}}
// CHECK-DAG: @add_bias reaches:{{$}}
// CHECK-DAG: @copy reaches:{{$}}
// CHECK-DAG: @both reaches: @twice @add_bias{{$}}
// CHECK-DAG: @bias used within the call tree of: @add_bias @twice @scale @both{{$}}
// CHECK-DAG: @unused used within the call tree of:{{$}}

global int bias = 3;
global int unused = 4;

int add_bias(int x) { return x + bias; }
int twice(int x) { return add_bias(x) + add_bias(x); }

kernel void scale(global int *out) { out[0] = twice(out[0]); }
kernel void copy(global int *out, global const int *in) { out[0] = in[0]; }
kernel void both(global int *out) { out[0] = twice(1) + add_bias(2); }
