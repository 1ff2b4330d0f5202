// An evaluation shader reads its per-vertex inputs from TessInBse at the
// control-point size times the vertex plus the input's offset, its patch
// inputs from CnstInBse, gl_TessCoord through its intrinsic, and
// gl_PrimitiveID from the control stage's patch output through a private
// function in place of the hardware's; it verifies at every point.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline > /dev/null
// RUN: %pxc %s --print-ir=context > /dev/null
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(triangles) in;
in vec4 p[];
patch in vec4 q;
out vec4 c;
void main() {
  gl_Position = p[1] + q;
  c = vec4(gl_TessCoord, float(gl_PrimitiveID));
}

// CHECK-DAG: @_I9TessInBse = external addrspace(19) global i32
// CHECK-DAG: @_I9CnstInBse = external addrspace(21) global i32
// CHECK-LABEL: define void @glsl_main()
// CHECK:      call fast <3 x float> @"VEM::GetTessEvalTessCoord"()
// CHECK:      %[[ID:[0-9]+]] = load i32, i32 addrspace(21)* %{{[0-9]+}}, align 4
// CHECK-NEXT: call i32 @"VEM::GetPrimitiveID.1"(i32 %[[ID]])
// CHECK:      %[[SIZE:[0-9]+]] = load i32, i32 addrspace(10)* @_I9{{v[0-9a-f]+}}
// CHECK-NEXT: %[[SCALED:[0-9]+]] = mul i32 %[[SIZE]], 1
// CHECK-NEXT: %[[OFFSET:[0-9]+]] = add i32 %[[SCALED]], %{{[0-9]+}}
// CHECK-NEXT: getelementptr i32, i32 addrspace(19)* @_I9TessInBse, i32 %[[OFFSET]]
// CHECK:      getelementptr i32, i32 addrspace(21)* @_I9CnstInBse
// CHECK:      define private i32 @"VEM::GetPrimitiveID.1"(i32 %0) {
// CHECK-NEXT:   ret i32 %0
