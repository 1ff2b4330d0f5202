// A load of gl_VertexID carries the built-in's value range.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s
#version 430
layout(location = 0) out flat int id;
void main() {
  id = gl_VertexID;
}

// CHECK-LABEL: define void @glsl_main()
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(i32 addrspace(10)* {{.*}}, i32 addrspace(12)* {{.*}}, i32 addrspace(13)* {{.*}})
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(float addrspace(10)* {{.*}}, i32 addrspace(10)* {{.*}}, float addrspace(13)* {{.*}}, float addrspace(13)* {{.*}})
// CHECK-NEXT:    call void @"VEM::AnchorPtr{{[.0-9]*}}"(<4 x float> addrspace(13)* {{.*}})
// CHECK-NEXT:    %[[ID:[0-9]+]] = load i32, i32 addrspace(12)* @_I9v{{[0-9a-f]+}}, align 4, !range ![[RANGE:[0-9]+]]
// CHECK-NEXT:    store i32 %[[ID]], i32 addrspace(13)*
// CHECK:       ![[RANGE]] = !{i32 0, i32 2147483647}
