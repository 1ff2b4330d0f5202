// Below high precision an int division is done on 16 bits (both operands
// truncated, sdiv i16, the quotient sign-extended); the negation of a
// mediump uint wraps at 16 bits, that of an int is not narrowed; a matrix
// product calls the relaxed-precision function "_Z6l:fmul...". Integer
// conversions of a medium-precision expression are narrowed to 16 bits.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 300 es
precision mediump float;
precision mediump int;
uniform int i;
uniform int j;
uniform uint u;
uniform mat3 n;
uniform float big;
layout(location = 0) out vec4 color;
layout(location = 1) out ivec4 ints;
void main() {
  int b = i / j;
  uint nu = -u;
  int ni = -i;
  float x = float(i);
  x--;
  mat3 q = n * n;
  ints = ivec4(b, int(nu), ni, int(big));
  color = vec4(x, float(q != n), 0.0, 1.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[I:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:    %[[J:[0-9]+]] = load i32, i32 addrspace(10)*
// CHECK-NEXT:    %[[SI:[0-9]+]] = trunc i32 %[[I]] to i16
// CHECK-NEXT:    %[[SJ:[0-9]+]] = trunc i32 %[[J]] to i16
// CHECK-NEXT:    %[[Q:[0-9]+]] = sdiv i16 %[[SI]], %[[SJ]]
// CHECK-NEXT:    sext i16 %[[Q]] to i32
// CHECK-NEXT:    %[[U:[0-9]+]] = load i32
// CHECK-NEXT:    %[[NU:[0-9]+]] = sub i32 0, %[[U]]
// CHECK-NEXT:    %[[NU16:[0-9]+]] = trunc i32 %[[NU]] to i16
// CHECK-NEXT:    zext i16 %[[NU16]] to i32
// CHECK-NEXT:    %[[I2:[0-9]+]] = load i32
// CHECK-NEXT:    sub i32 0, %[[I2]]
// CHECK-NEXT:    %[[I3:[0-9]+]] = load i32
// CHECK-NEXT:    %[[F:[0-9]+]] = sitofp i32 %[[I3]] to float, !mediumPrecision
// CHECK-NEXT:    fadd {{.*}}float %[[F]], -1.000000e+00, !mediumPrecision
// CHECK:         tail call %m3x3 @"_Z6l:fmul4m3x34m3x3"
// int(big): fptosi, then narrowed.
// CHECK:         %[[BIG:[0-9]+]] = fptosi float %{{[0-9]+}} to i32
// CHECK-NEXT:    %[[BIG16:[0-9]+]] = trunc i32 %[[BIG]] to i16
// CHECK-NEXT:    sext i16 %[[BIG16]] to i32
// CHECK:         ret void
// CHECK: declare %m3x3 @"_Z6l:fmul4m3x34m3x3"(%m3x3, %m3x3) #[[INLINE:[0-9]+]]
// CHECK: attributes #[[INLINE]] = { alwaysinline }
