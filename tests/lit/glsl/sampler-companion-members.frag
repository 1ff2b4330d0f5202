// A struct argument reached through a member (g(u.s)) gets as companion
// its own part of the sampler container: the member's place among the
// opaque and struct members of the variable's part. A function passing a
// member of its own parameter on takes that member's place in its own
// companion.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 310 es
precision highp float;
struct S { vec4 c; mediump sampler2D t; };
struct O { float f; S s; S r; };
uniform O uo;
layout(location = 0) out vec4 o;
vec4 g(S p) { return texture(p.t, p.c.xy); }
vec4 h(O q) { return g(q.r) * q.f; }
void main() { o = g(uo.s) + g(uo.r) + h(uo); }

// CHECK:         @[[CONTAINER:_I9s00000000]] = external addrspace(10) constant %[[WHOLE:samplerImagePair_container[.0-9]*]]
// CHECK:         @[[UO:_I9v[0-9a-f]+]] = external addrspace(10) constant <{ <{ <4 x float> }>, <{ <4 x float> }>, float }>
// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[SPART:[0-9]+]] = alloca %[[PART:samplerImagePair_container[.0-9]*]]
// CHECK:         %[[RPART:[0-9]+]] = alloca %[[PART]]
// CHECK:         call void @"VEM::AnchorPtr{{[.0-9]*}}"({{.*}} @[[UO]])
// CHECK-NEXT:    load {{.*}} getelementptr inbounds (%[[WHOLE]], %[[WHOLE]] addrspace(10)* @[[CONTAINER]], i32 0, i32 0, i32 0)
// CHECK:         store {{.*}}* %[[SPART]]
// CHECK-NEXT:    call {{.*}} @g({{.*}}, %[[PART]]* %[[SPART]])
// CHECK:         call void @"VEM::AnchorPtr{{[.0-9]*}}"({{.*}} @[[UO]])
// CHECK-NEXT:    load {{.*}} getelementptr inbounds (%[[WHOLE]], %[[WHOLE]] addrspace(10)* @[[CONTAINER]], i32 0, i32 0, i32 1)
// CHECK:         store {{.*}}* %[[RPART]]
// CHECK-NEXT:    call {{.*}} @g({{.*}}, %[[PART]]* %[[RPART]])
// CHECK:         call {{.*}} @h(

// CHECK-LABEL: define private <4 x float> @h(
// CHECK-SAME:    %[[OWN:samplerImagePair_container[.0-9]*]]* %"0_smpc_h")
// CHECK:         %[[R:[0-9]+]] = getelementptr %[[OWN]], %[[OWN]]* %"0_smpc_h", i32 0, i32 1
// CHECK-NEXT:    load {{.*}}* %[[R]]
// CHECK:         call {{.*}} @g(
