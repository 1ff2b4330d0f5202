// The first pipeline leaves the position's stores as the shader wrote
// them: vec4(p, 1.0) ends in a shuffle with 1.0 in w; a later write of w
// ends in an insertion of 0.5 into the stored value.
// RUN: %pxc %s --print-ir=first-pipeline | FileCheck %s
// RUN: sed -e 's|^void main() { gl_Position = vec4(p, 1.0); }|void main() { gl_Position = vec4(p, 1.0); gl_Position.w = 0.5; }|' %s > %t.w.vert
// RUN: %pxc %t.w.vert --print-ir=first-pipeline | FileCheck %s --check-prefix=W
#version 300 es
in vec3 p;
void main() { gl_Position = vec4(p, 1.0); }

// CHECK-LABEL: define void @glsl_main()
// CHECK: %[[P:[0-9]+]] = load <3 x float>
// CHECK-NEXT: %[[V:[0-9]+]] = shufflevector <3 x float> %[[P]], <3 x float> <float 1.000000e+00, float poison, float poison>, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
// CHECK-NEXT: store <4 x float> %[[V]], <4 x float> addrspace(13)* @_I9v08000000

// W-LABEL: define void @glsl_main()
// W: %[[V:[0-9]+]] = insertelement <4 x float> %{{[0-9]+}}, float 5.000000e-01, i64 3
// W-NEXT: store <4 x float> %[[V]], <4 x float> addrspace(13)* @_I9v08000000
