// Calls through a subroutine uniform call one dispatch function per
// subroutine type, made on the first call: blocks "entry", "default" and
// one "case" per implementation, a switch on the selector (the uniform's
// value, the last argument) whose cases are the implementations' symbol
// ids.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
subroutine float Shade(float x);
subroutine(Shade) float twice(float x) { return 2.0 * x; }
subroutine(Shade) float halve(float x) { return 0.5 * x; }
subroutine uniform Shade shade;
uniform float u;
layout(location = 0) out vec4 color;
void main() {
  float a = shade(u);
  float b = shade(a);
  color = vec4(a, b, 0.0, 1.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[U:[0-9]+]] = load float
// CHECK-NEXT:    %[[S1:[0-9]+]] = load i32, i32 addrspace(25)* @_I9[[SEL:v[0-9a-f]+]]
// CHECK-NEXT:    %[[A:[0-9]+]] = call {{.*}}float @"@sub_type@Shade"(float %[[U]], i32 %[[S1]])
// CHECK-NEXT:    %[[S2:[0-9]+]] = load i32, i32 addrspace(25)* @_I9[[SEL]]
// CHECK-NEXT:    call {{.*}}float @"@sub_type@Shade"(float %[[A]], i32 %[[S2]])
// CHECK-NOT:     define float @"@sub_type@Shade.1"
// CHECK:       define float @"@sub_type@Shade"(float %0, i32 %1) {
// CHECK-NEXT:  entry:
// CHECK-NEXT:    switch i32 %1, label %default [
// CHECK-NEXT:      i32 [[TWICE:[0-9]+]], label %case0
// CHECK-NEXT:      i32 [[HALVE:[0-9]+]], label %case1
// CHECK-NEXT:    ]
// CHECK:       default:
// CHECK-NEXT:    ret float undef
// CHECK:       case0:
// CHECK-NEXT:    %[[R0:[0-9]+]] = call {{.*}}float @twice(float %0)
// CHECK-NEXT:    ret float %[[R0]]
// CHECK:       case1:
// CHECK-NEXT:    %[[R1:[0-9]+]] = call {{.*}}float @halve(float %0)
// CHECK-NEXT:    ret float %[[R1]]
