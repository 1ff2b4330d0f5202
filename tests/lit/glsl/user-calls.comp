// Calls of user functions: an out parameter passes an entry alloca whose
// value is copied back after the call; an inout one gets the argument's
// value first; an in float[16] travels by pointer to a copy, an in
// float[4] by value. The global-scope variable g of main is a hidden
// trailing parameter of every function, named like its alloca.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
layout(local_size_x = 4) in;
shared float result;
float g = 1.0;
void setOut(out float p, float v) { p = v * g; }
void bump(inout int c) { c += 1; }
float big(float a[16]) { return 1.0; }
float small(float a[4]) { return 2.0; }
void inner() { }
void outer() { inner(); }
void main() {
  float x;
  setOut(x, 2.0);
  int c = 1;
  bump(c);
  float a16[16];
  float a4[4] = float[4](1.0, 2.0, 3.0, 4.0);
  float w = small(a4) + big(a16);
  outer();
  result = x + float(c) + w;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[G:_I9v[0-9a-f]+]] = alloca float
// CHECK-NEXT:    %[[X:[0-9]+]] = alloca float
// CHECK-NEXT:    %[[C:[0-9]+]] = alloca i32
// CHECK:         %[[BIG:[0-9]+]] = alloca [16 x { float }]
// CHECK:         call void @setOut(float* %[[X]], float 2.000000e+00, float* %[[G]])
// CHECK-NEXT:    %[[XV:[0-9]+]] = load float, float* %[[X]]
// CHECK-NEXT:    store i32 1, i32* %[[C]]
// CHECK-NEXT:    call void @bump(i32* %[[C]], float* %[[G]])
// CHECK-NEXT:    %[[CV:[0-9]+]] = load i32, i32* %[[C]]
// CHECK:         %[[A4:[0-9]+]] = load [4 x { float }]
// CHECK-NEXT:    call {{.*}}float @small([4 x { float }] %[[A4]], float* %[[G]])
// CHECK:         store [16 x { float }] %{{[0-9]+}}, [16 x { float }]* %[[BIG]]
// CHECK-NEXT:    call {{.*}}float @big([16 x { float }]* %[[BIG]], float* %[[G]])
// CHECK:         call void @outer(float* %[[G]])
// CHECK:         sitofp i32 %[[CV]] to float
// CHECK:         ret void

// CHECK: define private void @setOut(float* %0, float %1, float* %[[G]])
// CHECK: define private void @bump(i32* %0, float* %[[G]])
// CHECK: define private float @big([16 x { float }]* %0, float* %[[G]])
// CHECK: define private float @small([4 x { float }] %0, float* %[[G]])
// CHECK: define private void @outer(float* %[[G]])
// CHECK-NEXT:    call void @inner(float* %[[G]])
