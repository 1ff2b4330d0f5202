// Assignments to per-vertex and patch outputs have the stored value as
// their own value, so chains through them translate: each output is stored
// once, and the outer target takes the same value. A struct output with an
// array member is stored word by word, every member included.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
// RUN: %pxc %s --print-ir=first-pipeline > /dev/null
// RUN: %pxc %s --print-ir=context > /dev/null
// RUN: %pxc %s --print-ir=writer > /dev/null
#version 430
layout(vertices = 3) out;
struct Patch { vec4 a; float b[2]; };
in vec4 vpos[];
out vec4 tpos[];
out float weight[];
out Patch tp[];
uniform float level;
void main() {
  float w;
  vec4 p;
  p = tpos[gl_InvocationID] = vpos[gl_InvocationID];
  w = weight[gl_InvocationID] = p.x;
  gl_out[gl_InvocationID].gl_Position = p * w;
  gl_TessLevelOuter[0] = gl_TessLevelOuter[1] = gl_TessLevelOuter[2] = level;
  gl_TessLevelInner[0] = level;
  tp[gl_InvocationID] = Patch(p, float[2](w, 2.0));
}

// CHECK-LABEL: define void @glsl_main()
// CHECK:      %[[IN:[0-9]+]] = load <4 x float>, <4 x float> addrspace(5)*
// CHECK:      call [[OUTWORDS:\[[0-9]+ x i32\]]] addrspace(5)* @"VEM::GETOCPBASE"
// CHECK:      store <4 x float> %[[IN]], <4 x float> addrspace(5)*
// CHECK-NEXT: store <4 x float> %[[IN]], <4 x float>* %[[P:_I9v[0-9a-f]+]]
// CHECK:      %[[X:[0-9]+]] = extractelement <4 x float>
// CHECK:      call [[OUTWORDS]] addrspace(5)* @"VEM::GETOCPBASE"
// CHECK:      store float %[[X]], float addrspace(5)*
// CHECK-NEXT: store float %[[X]], float* %[[W:_I9v[0-9a-f]+]]
// CHECK:      %[[LEVEL:[0-9]+]] = load float, float addrspace(10)*
// CHECK-NEXT: store float %[[LEVEL]], float addrspace(20)* {{.*}}i32 0, i32 2, i32 0)
// CHECK-NEXT: store float %[[LEVEL]], float addrspace(20)* {{.*}}i32 0, i32 1, i32 0)
// CHECK-NEXT: store float %[[LEVEL]], float addrspace(20)* {{.*}}i32 0, i32 0, i32 0)
// CHECK:      call [[OUTWORDS]] addrspace(5)* @"VEM::GETOCPBASE"
// CHECK:      store <4 x float> {{.*}}, <4 x float> addrspace(5)*
// CHECK:      getelementptr inbounds [6 x i32], [6 x i32] addrspace(5)* %{{[0-9]+}}, i32 0, i32 4
// CHECK:      store float %{{[0-9]+}}, float addrspace(5)*
// CHECK:      getelementptr inbounds [6 x i32], [6 x i32] addrspace(5)* %{{[0-9]+}}, i32 0, i32 5
// CHECK:      store float %{{[0-9]+}}, float addrspace(5)*
// CHECK-NEXT: ret void
