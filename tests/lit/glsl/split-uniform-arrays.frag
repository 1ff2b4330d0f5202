// An array of uniform structs that hold a sampler is split into one global
// per element. A dynamic index selects the element's value through
// "_Z24VEM::ConstantBufferIndex." + the element-0 global's name, called
// with that global twice and the index; the member is then extracted at
// its LLVM element. A constant index 2 uses the ".0002" global directly.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 310 es
precision highp float;
precision highp int;
struct S { vec4 c; sampler2D t; float x; };
uniform S u[4];
uniform int k;
layout(location = 0) out vec4 color;
void main() {
  color = vec4(u[k].x, u[2].x, u[k].c.y, 1.0);
}

// CHECK:       @_I9[[U:v[0-9a-f]+]] = external addrspace(10) constant [[E:{ <{ <4 x float>, float }>, %pd }]]
// CHECK:       @_I9[[U]].0002 = external addrspace(10) constant [[E]]
// CHECK-LABEL: define void @glsl_main()
// CHECK:         %[[K:[0-9]+]] = load i32
// CHECK-NEXT:    %[[V:[0-9]+]] = call [[E]] @"_Z24VEM::ConstantBufferIndex._I9[[U]]"([[E]] addrspace(10)* @_I9[[U]], [[E]] addrspace(10)* @_I9[[U]], i32 %[[K]])
// CHECK-NEXT:    %[[S:[0-9]+]] = extractvalue [[E]] %[[V]], 0
// CHECK-NEXT:    extractvalue <{ <4 x float>, float }> %[[S]], 1
// CHECK-NEXT:    load float, float addrspace(10)* getelementptr inbounds ([[E]], [[E]] addrspace(10)* @_I9[[U]].0002, i32 0, i32 0, i32 1)
// CHECK:         call [[E]] @"_Z24VEM::ConstantBufferIndex._I9[[U]]"
// CHECK:         extractvalue <{ <4 x float>, float }> %{{[0-9]+}}, 0
