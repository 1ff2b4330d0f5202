; A constant element index past the end of the vector gives poison: the
; extraction reads 0 and the insertion copies the vector, and neither
; touches a register outside it.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "oob"
; CHECK: label
; CHECK-NEXT: add 0:[[W:[0-9]+]].xyzw^0x6(t4)
; CHECK-NEXT: mov 0:{{[0-9]+}}.xyzw^0x6(t4), 0:[[W]].xyzw(t4)
; CHECK-NEXT: add 0:{{[0-9]+}}.x(t4), 15:0x0.xxxx(t5), [[X:2:[0-9]+]].xxxx(t4)
; CHECK-NEXT: ret
define spir_kernel void @oob(<4 x i32> %v, i32 %x) {
  %w = add <4 x i32> %v, %v
  %e = extractelement <4 x i32> %w, i32 9
  %i = insertelement <4 x i32> %w, i32 %x, i64 4
  %s = add i32 %e, %x
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
