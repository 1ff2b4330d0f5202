; A fragment shader through the graphics pipeline with every feature bit;
; the tessellation-control loops (0x4000) want a patch size, here 1.
; RUN: %pxopt -features=VK -passes=graphics-pipeline -graphics-features=0x7FFD4 -S %s | FileCheck %s
; RUN: %pxopt -features=VK -passes=graphics-pipeline -pipeline-debug-logging -S %s 2>&1 | FileCheck %s --check-prefix=LOG
target triple = "zyt64"
@out = global float 0.0

define internal float @helper(float %x) {
  %y = fmul float %x, 2.0
  ret float %y
}

; CHECK-LABEL: define void @glsl_main()
; CHECK-NOT: call float @helper
; CHECK: store float 6.000000e+00, float* @out
; LOG: Running pass: InitPrivateVarsPass
; LOG: Running pass: DisambiguatePtrBasePass
define void @glsl_main() {
  %v = call float @helper(float 3.0)
  store float %v, float* @out
  ret void
}
!glsl.shader_type = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{!"Fragment"}
!1 = !{!"1"}
