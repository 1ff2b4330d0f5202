// Function pointers of the program's own (clang's extension): addresses
// taken without a cast, kept in a global table and a variable and
// passed as an argument, become identifiers too, and the calls
// through them a dispatch per function type. The kernel then builds.
// RUN: %pxc -c %s -cl-std=CL2.0 -cl-ext=+__cl_clang_function_pointers -o %t.bc
// RUN: %pxopt -passes=lower-indirect-calls -S %t.bc | FileCheck %s
// RUN: %pxc %s -cl-std=CL2.0 -cl-ext=+__cl_clang_function_pointers 2>&1 | FileCheck --check-prefix=BUILD %s
// BUILD: kernel 0 calls{{$}}
// BUILD-NOT: was not written

// CHECK: @table = addrspace(1) global [2 x i32 (i32)*] [i32 (i32)* inttoptr (i64 [[TWICE:[0-9]+]] to i32 (i32)*), i32 (i32)* inttoptr (i64 [[THRICE:[0-9]+]] to i32 (i32)*)]
// A table holding one function twice.
// CHECK: @same = addrspace(1) global [2 x i32 (i32)*] [i32 (i32)* inttoptr (i64 [[THRICE]] to i32 (i32)*), i32 (i32)* inttoptr (i64 [[THRICE]] to i32 (i32)*)]
// CHECK-LABEL: define {{.*}}i32 @apply(
// CHECK: call i32 @"VEM::IndirectCallDispatch"(i64 %indirect_selector
// CHECK-LABEL: define {{.*}}spir_kernel void @calls(
// CHECK: store float (float)* inttoptr (i64 [[HALF:[0-9]+]] to float (float)*)
// CHECK: call i32 @apply(i32 (i32)* noundef inttoptr (i64 [[TWICE]] to i32 (i32)*)
// CHECK: call float @"VEM::IndirectCallDispatch.1"(
// CHECK-LABEL: define private i32 @"VEM::IndirectCallDispatch"(i64 %0, i32 %1)
// CHECK: switch i64 %0, label %[[TRAP:[0-9]+]] [
// CHECK-DAG: i64 [[TWICE]], label %twice
// CHECK-DAG: i64 [[THRICE]], label %thrice
// CHECK: {{^}}[[TRAP]]:
// CHECK-NEXT: unreachable
// CHECK-LABEL: define private float @"VEM::IndirectCallDispatch.1"(i64 %0, float %1)
// CHECK: i64 [[HALF]], label %half_of
#pragma OPENCL EXTENSION __cl_clang_function_pointers : enable
int twice(int x) { return 2 * x; }
int thrice(int x) { return 3 * x; }
float half_of(float x) { return x / 2; }
global int (*table[2])(int) = {twice, thrice};
global int (*same[2])(int) = {thrice, thrice};
int apply(int (*f)(int), int x) { return f(x); }
kernel void calls(global int *out, global float *f, int k) {
  float (*h)(float) = half_of;
  out[0] = table[k & 1](out[1]) + same[k & 1](out[4]);
  out[2] = apply(twice, out[3]);
  f[0] = h(f[1]);
}
