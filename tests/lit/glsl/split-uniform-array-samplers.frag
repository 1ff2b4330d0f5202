// The elements of a split array of uniform structs that hold a sampler
// keep their samplers in one part of the sampler container, an array part
// of the whole variable as an unsplit array's: a texture lookup or a call
// with an element addresses the element's piece of that part, by a
// constant or a dynamic index. The element globals hold the struct inside
// the array's { struct } wrapper.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
struct S { sampler2D t; vec4 k; };
uniform S us[3];
uniform int i;
in vec2 uv;
out vec4 c;
vec4 g(S s) { return texture(s.t, uv) * s.k; }
void main() { c = texture(us[1].t, uv) + g(us[2]) + us[i].k + g(us[i]); }

// CHECK:       %[[ALL:samplerImagePair_container.[0-9]+]] = type <{ [3 x { %[[PART:samplerImagePair_container]] }] }>
// CHECK:       @_I9s00000000 = external addrspace(10) constant %[[ALL]]
// CHECK:       @_I9[[US:v[0-9a-f]+]] = external addrspace(10) constant [[E:{ <{ <4 x float> }> }]]
// CHECK:       @_I9[[US]].0001 = external addrspace(10) constant [[E]]
// CHECK:       @_I9[[US]].0002 = external addrspace(10) constant [[E]]
// CHECK-LABEL: define void @glsl_main()
// us[1].t: element 1 of the array part.
// CHECK:         load %samplerImagePair_s2d, {{.*}} @_I9s00000000, i32 0, i32 0, i32 1, i32 0, i32 0)
// g(us[2]): the element's struct, and element 2 of the part as the companion.
// CHECK:         load <{ <4 x float> }>, {{.*}} @_I9[[US]].0002, i32 0, i32 0)
// CHECK:         load %[[PART]], {{.*}} @_I9s00000000, i32 0, i32 0, i32 2, i32 0)
// us[i].k and g(us[i]): one selection function, one type.
// CHECK:         call <{ <4 x float> }> @"_Z24VEM::ConstantBufferIndex._I9[[US]]"
// CHECK:         call <{ <4 x float> }> @"_Z24VEM::ConstantBufferIndex._I9[[US]]"
// CHECK:         getelementptr [3 x { %[[PART]] }], {{.*}}, i32 0, i32 %{{[0-9]+}}, i32 0
// CHECK:       !glsl_sampler_container_symbol_info = !{![[IDS:[0-9]+]]}
// CHECK:       ![[IDS]] = !{!"{{[0-9]+}}"}
