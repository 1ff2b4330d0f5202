; A GLSL fragment shader through the graphics pipeline ending in the writer:
; one record for glsl_main, read the graphics way.
; RUN: %pxopt -features=VK -passes=graphics-pipeline -add-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
; RUN: %pxopt -features=VK -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK: program kernels 1 capacity 1
; CHECK: record 0 kernel "glsl_main" link "glsl_main"
; CHECK: entryReturnIndex 13
; CHECK: insts 13
; CHECK-NEXT: 0: func
; CHECK: 12: ret

@colour = global <4 x float> zeroinitializer

define void @glsl_main() {
  store <4 x float> <float 1.0, float 0.0, float 0.0, float 1.0>, <4 x float>* @colour
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
