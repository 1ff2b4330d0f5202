// Locals of scalar and vector type are registers while they stay in one
// block: x is set twice and read without an alloca or a store. y, set again
// inside the if, gets one entry alloca, a store of its first value right
// after the load that made it, the branch's store and a load after the
// join. Option 0x800 puts every local in an alloca.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=translation --options=2048 | FileCheck %s --check-prefix=ALLOCAS
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s --check-prefix=LATER
// RUN: %pxc %s
#version 430
uniform float u;
uniform float w;
uniform bool c;
layout(location = 0) out float color;
void main() {
  float x = u;
  x = w;
  color = x;
  float y = u;
  if (c) {
    y = w;
  }
  color = y;
}

// CHECK-NOT:     inttoptr
// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    %[[Y:[0-9]+]] = alloca float
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    load float, float addrspace(10)* @_I9[[U:v[0-9a-f]+]]
// CHECK-NEXT:    %[[W:[0-9]+]] = load float, float addrspace(10)* @_I9[[WV:v[0-9a-f]+]]
// CHECK-NEXT:    store float %[[W]], float addrspace(15)* @_I9[[COLOR:v[0-9a-f]+]]
// CHECK-NEXT:    %[[FIRST:[0-9]+]] = load float, float addrspace(10)* @_I9[[U]]
// CHECK-NEXT:    store float %[[FIRST]], float* %[[Y]]
// CHECK-NEXT:    load i32
// CHECK-NEXT:    icmp ne i32 0
// CHECK-NEXT:    br i1 %{{[0-9]+}}, label %[[THEN:[0-9]+]], label %[[JOIN:[0-9]+]]
// CHECK:       [[THEN]]:
// CHECK-NEXT:    %[[SECOND:[0-9]+]] = load float, float addrspace(10)* @_I9[[WV]]
// CHECK-NEXT:    store float %[[SECOND]], float* %[[Y]]
// CHECK-NEXT:    br label %[[JOIN]]
// CHECK:       [[JOIN]]:
// CHECK-NEXT:    %[[LAST:[0-9]+]] = load float, float* %[[Y]]
// CHECK-NEXT:    store float %[[LAST]], float addrspace(15)* @_I9[[COLOR]]
// CHECK-NEXT:    ret void
// CHECK-NOT:     inttoptr

// ALLOCAS-LABEL: define void @glsl_main()
// ALLOCAS-NEXT:    %[[X:_I9v[0-9a-f]+]] = alloca float
// ALLOCAS-NEXT:    %[[Y:_I9v[0-9a-f]+]] = alloca float
// ALLOCAS-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// ALLOCAS-NEXT:    load float
// ALLOCAS-NEXT:    store float %{{[0-9]+}}, float* %[[X]]
// ALLOCAS-NEXT:    load float
// ALLOCAS-NEXT:    store float %{{[0-9]+}}, float* %[[X]]
// ALLOCAS-NEXT:    load float, float* %[[X]]

// The two values of y become one select.
// LATER-LABEL: define void @glsl_main()
// LATER-NOT:     alloca
// LATER:         select i1
// LATER-NEXT:    store float
// LATER-NEXT:    ret void
