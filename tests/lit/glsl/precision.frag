// Instructions made for a mediump float carry "mediumPrecision"; highp and
// integer ones do not.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 310 es
precision mediump float;
uniform float m;
uniform highp float h;
uniform int i;
layout(location = 0) out float color;
layout(location = 1) out highp float exact;
layout(location = 2) out int whole;
void main() {
  float x = m;
  highp float y = h;
  color = x;
  exact = y;
  whole = i;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    load float, {{.*}} !mediumPrecision
// CHECK-NEXT:    load float
// CHECK-NOT:     mediumPrecision
// CHECK-SAME:    {{$}}
// CHECK:         load i32
// CHECK-NOT:     mediumPrecision
// CHECK-SAME:    {{$}}
