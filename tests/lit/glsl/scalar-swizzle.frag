// One component of a scalar is a one-lane vector first; the value of type
// <1 x float> becomes a scalar again by an extractelement from the vector
// the one-lane shuffle read, and the shuffle is gone.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
uniform float f;
layout(location = 0) out float one;
void main() {
  one = f.x;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    %[[F:[0-9]+]] = load float
// CHECK-NEXT:    %[[LANE:[0-9]+]] = insertelement <1 x float> undef, float %[[F]], i32 0
// CHECK-NEXT:    %[[ONE:[0-9]+]] = extractelement <1 x float> %[[LANE]], i32 0
// CHECK-NEXT:    store float %[[ONE]], float addrspace(15)*
// CHECK-NEXT:    ret void
