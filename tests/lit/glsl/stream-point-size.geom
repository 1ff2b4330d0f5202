// A desktop geometry shader that emits through EmitStreamVertex (declared
// with its operand suffix) gets the point size stored before every
// emission, as EmitVertex does.
// RUN: %pxc %s --print-ir=context | FileCheck %s
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(points) in;
layout(points, max_vertices = 2) out;
void main() {
  gl_Position = gl_in[0].gl_Position;
  EmitStreamVertex(0);
  gl_Position = gl_in[0].gl_Position + vec4(1.0);
  EmitStreamVertex(0);
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:      %[[SIZE:[0-9]+]] = load float, float addrspace(10)*
// CHECK-NEXT: store float %[[SIZE]], float addrspace(13)*
// CHECK-NEXT: call void @"VEM::EmitStreamVertexi"(i32 0)
// CHECK:      %[[SIZE2:[0-9]+]] = load float, float addrspace(10)*
// CHECK-NEXT: store float %[[SIZE2]], float addrspace(13)*
// CHECK-NEXT: call void @"VEM::EmitStreamVertexi"(i32 0)
