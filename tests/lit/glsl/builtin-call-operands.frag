// Operands of built-ins: min and clamp take a scalar bound as a vector of
// the result type (clamp is max, then min); an atomic on a component of a
// buffer vector gets that component's address; interpolateAtOffset takes
// its input's address.
// RUN: %pxc %s --print-ir=translation | FileCheck %s
#version 320 es
precision highp float;
layout(std430) buffer B { uvec4 v; };
uniform vec3 a;
in vec2 centre;
layout(location = 0) out vec4 o;
void main() {
  vec3 m = min(a, 0.5) + clamp(a, 0.0, 1.0);
  uint old = atomicAdd(v.y, 1u);
  vec2 off = interpolateAtOffset(centre, vec2(0.1));
  o = vec4(m, float(old)) + vec4(off, 0.0, 0.0);
}

// CHECK:      call {{.*}} <3 x float> @llvm.minnum.v3f32(<3 x float> %{{[0-9]+}}, <3 x float> <float 5.000000e-01, float 5.000000e-01, float 5.000000e-01>)
// CHECK:      %[[LOW:[0-9]+]] = call {{.*}} <3 x float> @llvm.maxnum.v3f32(<3 x float> %{{[0-9]+}}, <3 x float> zeroinitializer)
// CHECK-NEXT: call {{.*}} <3 x float> @llvm.minnum.v3f32(<3 x float> %[[LOW]], <3 x float> <float 1.000000e+00, float 1.000000e+00, float 1.000000e+00>)
// CHECK:      call i32 @_Z9atomicAddPU8CLglobaljj(i32 addrspace(1)* getelementptr (<{ <4 x i32> }>, <{ <4 x i32> }> addrspace(1)* @[[B:_I9b[0-9a-f]+]], i32 0, i32 0, i32 1), i32 1)
// CHECK:      call {{.*}} <2 x float> @_Z19interpolateAtOffsetPU4AS14Dv2_fDv2_f(<2 x float> addrspace(14)* @{{_I9v[0-9a-f]+}}, <2 x float>
