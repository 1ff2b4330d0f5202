// In a tessellation control shader every local lives in an alloca.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 430
layout(vertices = 3) out;
uniform float u;
void main() {
  float x = u;
  x = u;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    %[[X:_I9v[0-9a-f]+]] = alloca float
// CHECK-NEXT:    %[[A:[0-9]+]] = load float
// CHECK-NEXT:    store float %[[A]], float* %[[X]]
// CHECK-NEXT:    %[[B:[0-9]+]] = load float
// CHECK-NEXT:    store float %[[B]], float* %[[X]]
// CHECK-NEXT:    ret void
