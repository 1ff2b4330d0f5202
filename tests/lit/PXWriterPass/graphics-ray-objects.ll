; A graphics record's ray objects: a triple of kind 2 stands for one object
; per element and one range, any other triple for one object of its size in
; words. A triple of the wrong shape is left out.
; RUN: %pxopt -features=VK -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK: record 0 kernel "glsl_main" link "glsl_main"
; CHECK: rayObjects 4
; CHECK-NEXT: 0 index 4 dwords 0 kind 2
; CHECK-NEXT: 1 index 5 dwords 0 kind 2
; CHECK-NEXT: 2 index 6 dwords 0 kind 2
; CHECK-NEXT: 3 index 0 dwords 3 kind 1
; CHECK: rayRanges 1
; CHECK-NEXT: 0: 4-7

define void @glsl_main() {
  ret void
}

!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
!SPV.RayObjects = !{!1, !2, !3}
!1 = !{i32 2, i32 4, i32 3}
!2 = !{i32 1, i32 0, i32 10}
!3 = !{i32 1, !"no"}
