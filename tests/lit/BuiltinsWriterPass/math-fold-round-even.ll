; roundEven and rint round halfway cases to even: their bodies call
; llvm.roundeven, so folding a constant argument after inlining gives the
; hardware's answer (llvm.round would fold 2.5 to 3.0).
; RUN: %pxopt -passes='builtins-writer<fast-math=0>,always-inline,instcombine' -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @glsl_main(
; CHECK: store volatile float 2.000000e+00, float* %out
; CHECK: store volatile float -4.000000e+00, float* %out
define void @glsl_main(float* %out) {
  %a = call float @_Z9roundEvenf(float 2.5)
  store volatile float %a, float* %out
  %b = call float @_Z9roundEvenf(float -3.5)
  store volatile float %b, float* %out
  ret void
}
declare float @_Z9roundEvenf(float)

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
