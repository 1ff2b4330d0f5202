// ftransform() is gl_ModelViewProjectionMatrix * gl_Vertex; round() of a
// float is the compiler's fast_round.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 130
uniform float x;
void main() { gl_Position = ftransform() + vec4(round(x)); }

// CHECK:      %[[M:[0-9]+]] = load %m4x4, %m4x4 addrspace(10)*
// CHECK-NEXT: %[[V:[0-9]+]] = load <4 x float>, <4 x float> addrspace(12)*
// CHECK-NEXT: call {{.*}} <4 x float> @_Z4fmul4m4x4Dv4_f(%m4x4 %[[M]], <4 x float> %[[V]])
// CHECK:      call {{.*}} float @"VEM::fast_roundf"(float
