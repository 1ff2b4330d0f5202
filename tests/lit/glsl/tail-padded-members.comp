// A block or struct whose one member is followed only by tail padding
// (<{ <3 x float>, %pd }>) is addressed through its member like any other
// struct: it is no array element's padded wrapper, which is an unpacked
// struct. Both stores reach the vector at its own element.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 310 es
layout(local_size_x = 1) in;
struct T { vec3 v; };
layout(std430) buffer B { vec3 v; } b;
layout(std430) buffer C { T t[2]; } c;
void main() {
  b.v = vec3(1.0);
  c.t[1].v = vec3(2.0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    store <3 x float> <float 1.000000e+00, float 1.000000e+00, float 1.000000e+00>, <3 x float> addrspace(1)* getelementptr inbounds (<{ <3 x float>, %pd }>, <{ <3 x float>, %pd }> addrspace(1)* @{{_I9v[0-9a-f]+}}, i32 0, i32 0)
// CHECK-NEXT:    store <3 x float> <float 2.000000e+00, float 2.000000e+00, float 2.000000e+00>, <3 x float> addrspace(1)* getelementptr inbounds (<{ [2 x { <{ <3 x float>, %pd }> }] }>, <{ [2 x { <{ <3 x float>, %pd }> }] }> addrspace(1)* @{{_I9v[0-9a-f]+}}, i32 0, i32 0, i32 1, i32 0, i32 0)
// CHECK-NEXT:    ret void
