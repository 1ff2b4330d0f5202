// Comparisons give select(cmp, 1, 0): slt for int, ult for uint, olt for
// float with arcp as its only fast-math flag. == on vectors and structs
// ands the lane and member comparisons from true, != ors them from false;
// bool operands are made icmp ne x, 0 first. A mediump operand compared
// with a highp one leaves the comparison without the medium mark.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 300 es
precision highp float;
precision highp int;
struct S { float x; vec3 y; };
uniform int i;
uniform int j;
uniform uint u;
uniform uint v;
uniform float f;
uniform float g;
uniform vec4 p;
uniform vec4 q;
uniform bool ba;
uniform bool bb;
uniform S s1;
uniform S s2;
uniform mediump float mf;
layout(location = 0) out vec4 color;
void main() {
  bool lt = i < j;
  bool ult = u < v;
  bool flt = f < g;
  bool veq = p == q;
  bool beq = ba == bb;
  bool seq = s1 == s2;
  bool sne = s1 != s2;
  bool mixed = mf < f;
  color = vec4(float(lt) + float(ult), float(flt) + float(veq), float(beq) + float(seq) + float(sne), float(mixed));
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[LT:[0-9]+]] = icmp slt i32
// CHECK-NEXT:    select i1 %[[LT]], i32 1, i32 0
// CHECK:         %[[ULT:[0-9]+]] = icmp ult i32
// CHECK-NEXT:    select i1 %[[ULT]], i32 1, i32 0
// CHECK:         %[[FLT:[0-9]+]] = fcmp arcp olt float
// CHECK-NEXT:    select i1 %[[FLT]], i32 1, i32 0
// p == q: four lanes anded from true.
// CHECK:         %[[L0:[0-9]+]] = fcmp arcp oeq float
// CHECK-NEXT:    %[[A0:[0-9]+]] = and i1 true, %[[L0]]
// CHECK-COUNT-3: and i1 %
// CHECK-NEXT:    select i1 %{{[0-9]+}}, i32 1, i32 0
// ba == bb
// CHECK:         %[[BA:[0-9]+]] = load i32
// CHECK-NEXT:    %[[BB:[0-9]+]] = load i32
// CHECK-NEXT:    %[[TA:[0-9]+]] = icmp ne i32 %[[BA]], 0
// CHECK-NEXT:    %[[TB:[0-9]+]] = icmp ne i32 %[[BB]], 0
// CHECK-NEXT:    icmp eq i1 %[[TA]], %[[TB]]
// s1 == s2 and s1 != s2: the vec3 member, then the float one.
// CHECK:         and i1 true,
// CHECK:         fcmp arcp oeq float
// CHECK:         select i1
// CHECK:         fcmp arcp une float
// CHECK-NEXT:    or i1 false,
// CHECK:         select i1
// mf < f
// CHECK:         load float, {{.*}}!mediumPrecision
// CHECK-NEXT:    load float
// CHECK-NEXT:    %[[MIX:[0-9]+]] = fcmp arcp olt float %{{[0-9]+}}, %{{[0-9]+}}{{$}}
// CHECK-NEXT:    select i1 %[[MIX]], i32 1, i32 0
