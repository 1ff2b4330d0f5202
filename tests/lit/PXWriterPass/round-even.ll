; llvm.roundeven, what rint and roundEven lower to, is the shader core's
; round (op 20), like llvm.round.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "k"
; CHECK: round
; CHECK: round
define spir_kernel void @k(float addrspace(1)* %out, float %f) {
entry:
  %a = call float @llvm.roundeven.f32(float %f)
  store volatile float %a, float addrspace(1)* %out
  %b = call float @llvm.round.f32(float %f)
  store volatile float %b, float addrspace(1)* %out
  ret void
}
declare float @llvm.roundeven.f32(float)
declare float @llvm.round.f32(float)
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
