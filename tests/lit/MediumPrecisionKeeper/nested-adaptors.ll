; A function pass manager inside a CGSCC one: the pass managers and
; adaptors around InstCombine are not followed themselves, so its one
; replacement gets its mark once, as when it runs alone.
; RUN: %pxopt -passes=instcombine -print-precision-stats %s -o /dev/null 2>&1 | FileCheck %s
; RUN: %pxopt -passes='cgscc(function(instcombine))' -print-precision-stats %s -o /dev/null 2>&1 | FileCheck %s
; RUN: %pxopt -passes='cgscc(function(instcombine))' -S %s | FileCheck %s --check-prefix=IR
target triple = "zyt64"

; CHECK: mediumPrecision: 2 of 3 floating-point instructions marked; 1 marks added, 0 removed
; CHECK-NOT: lost
; IR: %d = fmul float %x, 5.000000e-01, !mediumPrecision
define float @half(float %x, float %y) {
  %d = fdiv float %x, 2.0, !mediumPrecision !0
  %e = fdiv float %y, 2.0
  %s = fadd float %d, %e, !mediumPrecision !0
  ret float %s
}

!0 = !{}
