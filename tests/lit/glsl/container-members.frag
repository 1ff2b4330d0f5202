// The sampler and struct members of a struct variable live in the
// sampler-image container: a selection that ends in a sampler addresses
// the variable's part of "_I9s00000000" (its slot), counting only the
// opaque and struct members before it, so t (member 3, after vec4,
// sampler2D and a struct) is element 2. The variable gets an anchor call.
// Its other members stay in the variable itself.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision highp float;
precision highp int;
struct Inner { float y; };
struct S { vec4 c; sampler2D a; Inner n; sampler2D t; };
uniform S s;
layout(location = 0) out vec4 color;
float useSampler(sampler2D smp) { return 1.0; }
void main() {
  color = vec4(useSampler(s.t), s.c.x, 0.0, 1.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(10)* @_I9{{v[0-9a-f]+}})
// CHECK-NEXT:    call void @"VEM::AnchorPtr"({{.*}} @_I9[[S:v[0-9a-f]+]])
// CHECK-NEXT:    load %samplerImagePair_s2d, %samplerImagePair_s2d addrspace(10)* getelementptr inbounds (%samplerImagePair_container.0, %samplerImagePair_container.0 addrspace(10)* @_I9s00000000, i32 0, i32 0, i32 2)
// CHECK:         call {{.*}}float @useSampler(
// CHECK:         load <4 x float>, {{.*}} @_I9[[S]], i32 0, i32 4)
