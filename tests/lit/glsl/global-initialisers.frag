// A global-scope variable lives in an alloca of main; its initialiser is
// stored there in main before the body, which reads and writes it like any
// local of main.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
uniform float g;
float h = 2.0;
layout(location = 0) out float color;
void main() {
  color = h;
  h = g;
  color = h;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    %[[H:_I9v[0-9a-f]+]] = alloca float
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    store float 2.000000e+00, float* %[[H]]
// CHECK-NEXT:    %[[FIRST:[0-9]+]] = load float, float* %[[H]]
// CHECK-NEXT:    store float %[[FIRST]], float addrspace(15)* @_I9[[COLOR:v[0-9a-f]+]]
// CHECK-NEXT:    %[[G:[0-9]+]] = load float, float addrspace(10)*
// CHECK-NEXT:    store float %[[G]], float* %[[H]]
// CHECK-NEXT:    %[[SECOND:[0-9]+]] = load float, float* %[[H]]
// CHECK-NEXT:    store float %[[SECOND]], float addrspace(15)* @_I9[[COLOR]]
// CHECK-NEXT:    ret void
