// A struct parameter that holds a sampler gets a companion parameter named
// "<index>_smpc_<function>": the caller copies the argument's part of the
// sampler container (element 0, slot) into an entry alloca and keeps the
// argument's variable alive with an anchor call; a function that passes
// its own parameter on passes its own companion.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 310 es
precision highp float;
struct S { float f; mediump sampler2D t; };
uniform S u;
uniform S v;
layout(location = 0) out vec4 o;
float g(S s) { return s.f; }
float h(S s) { return g(s) * 2.0; }
void main() { o = vec4(g(u), h(v), 0.0, 1.0); }

// CHECK:         @[[CONTAINER:_I9s00000000]] = external addrspace(10) constant
// CHECK:         @[[U:_I9v[0-9a-f]+]] = external addrspace(10) constant <{ float }>
// CHECK:         @[[V:_I9v[0-9a-f]+]] = external addrspace(10) constant <{ float }>
// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[UCOPY:[0-9]+]] = alloca <{ float }>
// CHECK-NEXT:    %[[UPART:[0-9]+]] = alloca %samplerImagePair_container
// CHECK-NEXT:    %[[VCOPY:[0-9]+]] = alloca <{ float }>
// CHECK-NEXT:    %[[VPART:[0-9]+]] = alloca %samplerImagePair_container
// CHECK:         call void @"VEM::AnchorPtr"(<{ float }> addrspace(10)* @[[U]])
// CHECK-NEXT:    load {{.*}} @[[CONTAINER]], i32 0, i32 0)
// CHECK:         store {{.*}}* %[[UPART]]
// CHECK-NEXT:    call {{.*}}float @g(<{ float }>* %[[UCOPY]], %samplerImagePair_container{{.*}}* %[[UPART]])
// CHECK:         call void @"VEM::AnchorPtr.1"(<{ float }> addrspace(10)* @[[V]])
// CHECK-NEXT:    load {{.*}} @[[CONTAINER]], i32 0, i32 1)
// CHECK:         store {{.*}}* %[[VPART]]
// CHECK-NEXT:    call {{.*}}float @h(<{ float }>* %[[VCOPY]], %samplerImagePair_container{{.*}}* %[[VPART]])
// CHECK:       define private float @g(<{ float }>* %0, %samplerImagePair_container{{.*}}* %"0_smpc_g")
// CHECK:       define private float @h(<{ float }>* %0, %samplerImagePair_container{{.*}}* %"0_smpc_h")
// CHECK:         load {{.*}}* %"0_smpc_h"
// CHECK:         call fast float @g(
