; The OpenCL one-intrinsic bodies take the function's own types: mad is
; llvm.fma with its operands in order, fmin(float4, float) splats the
; scalar, rint is llvm.roundeven, none is alwaysinline; log10 is log2 times
; log10(2) rounded to float. fmod on a float4 becomes four calls of the
; float fmod, whose body (a subtract-and-shift loop) the next sweep writes.
; RUN: %pxopt -passes='builtins-writer<fast-math=0>' -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define private float @_Z3madfff(float %0, float %1, float %2) {
; CHECK: call contract float @llvm.fma.f32(float %0, float %1, float %2)
; CHECK-LABEL: define private <4 x float> @_Z4fminDv4_ff(<4 x float> %0, float %1) {
; CHECK: call contract <4 x float> @llvm.minnum.v4f32(<4 x float> %0, <4 x float> %
; CHECK-LABEL: define private float @_Z4rintf(float %0) {
; CHECK: call contract float @llvm.roundeven.f32(float %0)
; CHECK-LABEL: define private float @_Z5log10f(float %x) {
; CHECK: fmul contract float %0, 0x3FD3441360000000
; CHECK-LABEL: define private <4 x float> @_Z4fmodDv4_fS_(
; CHECK-COUNT-4: call {{.*}}float @_Z4fmodff(
; CHECK-LABEL: define private float @_Z4fmodff(float %x, float %y)
; CHECK: WhileExpDiffHead:

define spir_kernel void @k(float addrspace(1)* %p, <4 x float> addrspace(1)* %v) {
  %x = load float, float addrspace(1)* %p
  %a = load <4 x float>, <4 x float> addrspace(1)* %v
  %m = call float @_Z3madfff(float %x, float %x, float 1.0)
  %f = call <4 x float> @_Z4fminDv4_ff(<4 x float> %a, float %m)
  %r = call float @_Z4rintf(float %m)
  %l = call float @_Z5log10f(float %r)
  %o = call <4 x float> @_Z4fmodDv4_fS_(<4 x float> %f, <4 x float> %a)
  store float %l, float addrspace(1)* %p
  store <4 x float> %o, <4 x float> addrspace(1)* %v
  ret void
}
declare float @_Z3madfff(float, float, float)
declare <4 x float> @_Z4fminDv4_ff(<4 x float>, float)
declare float @_Z4rintf(float)
declare float @_Z5log10f(float)
declare <4 x float> @_Z4fmodDv4_fS_(<4 x float>, <4 x float>)

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
