// Swizzles of register values: xyzw of a vec4 is the vector itself, one
// component one extractelement, xx of a scalar goes through a one-lane
// vector. A swizzled store replaces the lanes it names: v.zx = w inserts
// w.x at lane 2 and w.y at lane 0, v.x = f one lane.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LATER
// RUN: %pxc %s
#version 430
uniform vec4 u;
uniform vec2 w;
uniform float f;
layout(location = 0) out vec4 color;
layout(location = 1) out vec2 pair;
layout(location = 2) out float one;
void main() {
  vec4 v = u;
  color = v.xyzw;
  one = v.y;
  pair = f.xx;
  v.zx = w;
  v.x = f;
  color = v;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    %[[V:[0-9]+]] = load <4 x float>
// CHECK-NEXT:    store <4 x float> %[[V]], <4 x float> addrspace(15)* @_I9[[COLOR:v[0-9a-f]+]]
// CHECK-NEXT:    %[[Y:[0-9]+]] = extractelement <4 x float> %[[V]], i32 1
// CHECK-NEXT:    store float %[[Y]], float addrspace(15)*
// CHECK-NEXT:    %[[F:[0-9]+]] = load float
// CHECK-NEXT:    %[[ONE:[0-9]+]] = insertelement <1 x float> undef, float %[[F]], i32 0
// CHECK-NEXT:    %[[XX:[0-9]+]] = shufflevector <1 x float> %[[ONE]], <1 x float> undef, <2 x i32> zeroinitializer
// CHECK-NEXT:    store <2 x float> %[[XX]], <2 x float> addrspace(15)*
// CHECK:         %[[W:[0-9]+]] = load <2 x float>
// CHECK-NEXT:    %[[WX:[0-9]+]] = extractelement <2 x float> %[[W]], i32 0
// CHECK-NEXT:    %[[Z:[0-9]+]] = insertelement <4 x float> %[[V]], float %[[WX]], i32 2
// CHECK-NEXT:    %[[WY:[0-9]+]] = extractelement <2 x float> %[[W]], i32 1
// CHECK-NEXT:    %[[ZX:[0-9]+]] = insertelement <4 x float> %[[Z]], float %[[WY]], i32 0
// CHECK:         %[[F2:[0-9]+]] = load float
// CHECK-NEXT:    %[[LAST:[0-9]+]] = insertelement <4 x float> %[[ZX]], float %[[F2]], i32 0
// CHECK-NEXT:    store <4 x float> %[[LAST]], <4 x float> addrspace(15)* @_I9[[COLOR]]
// CHECK-NEXT:    ret void
// CHECK-NOT:     inttoptr

// LATER-LABEL: define void @glsl_main()
// LATER-NOT:     alloca
// LATER:         ret void
