// A tessellation control shader keeps its per-vertex outputs in the
// control point of the writing invocation: a packed TessBase structure in
// address space 18 places them (4 words, then 1), the writes go word-wise
// through "VEM::GETOCPBASE" and the inputs come through "VEM::GETICPBASE".
// The output patch size is recorded for the back end.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline > /dev/null
// RUN: %pxc %s --print-ir=context > /dev/null
// RUN: %pxc %s --print-ir=writer > /dev/null
// RUN: %pxc %s --patch-size=4 --print-ir=translation | FileCheck %s --check-prefix=FOUR
#version 430
layout(vertices = 3) out;
in vec4 p[];
out vec4 o[];
out float f[];
void main() {
  o[gl_InvocationID] = p[gl_InvocationID];
  f[gl_InvocationID] = p[gl_InvocationID].w;
}

// CHECK: @_I9xTessBase = external addrspace(18) constant <{ [3 x { <4 x float> }], [3 x { float }] }>
// CHECK-LABEL: define void @glsl_main()
// CHECK:      call [68 x i32] addrspace(5)* @"VEM::GETICPBASE"(i32 %{{[0-9]+}})
// CHECK:      %[[OUT:[0-9]+]] = call [5 x i32] addrspace(5)* @"VEM::GETOCPBASE"(i32 %{{[0-9]+}})
// CHECK-NEXT: %[[WORD:[0-9]+]] = getelementptr inbounds [5 x i32], [5 x i32] addrspace(5)* %[[OUT]], i32 0, i32 0
// CHECK-NEXT: %[[ARRAY:[0-9]+]] = bitcast i32 addrspace(5)* %[[WORD]] to [4 x i32] addrspace(5)*
// CHECK-NEXT: %[[FIRST:[0-9]+]] = getelementptr inbounds [4 x i32], [4 x i32] addrspace(5)* %[[ARRAY]], i32 0, i32 0
// CHECK-NEXT: %[[VECTOR:[0-9]+]] = bitcast i32 addrspace(5)* %[[FIRST]] to <4 x float> addrspace(5)*
// CHECK-NEXT: store <4 x float> %{{[0-9]+}}, <4 x float> addrspace(5)* %[[VECTOR]]
// CHECK:      getelementptr inbounds [5 x i32], [5 x i32] addrspace(5)* %{{[0-9]+}}, i32 0, i32 4
// CHECK:      store float
// CHECK: !SPV.API.output_patch_size = !{![[SIZE:[0-9]+]]}
// CHECK: ![[SIZE]] = !{!"3"}
// FOUR: ![[SIZE:[0-9]+]] = !{!"4"}
