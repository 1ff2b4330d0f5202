; InstCombine turns a division by 2.0 into a new multiplication by 0.5,
; which replaces the division: the keeper gives it the division's mark,
; stock LLVM none. An unmarked division never gains it. An unmarked
; x + -0.0 folded into a marked x is no merge of twins: x keeps its mark.
; RUN: %pxopt -passes=instcombine -S %s | FileCheck %s
; RUN: %pxopt -passes=instcombine -keep-medium-precision=false -S %s | FileCheck %s --check-prefix=STOCK
; RUN: sed -e '/^target triple/d' %s | opt -passes=instcombine -S - | FileCheck %s --check-prefix=STOCK
target triple = "zyt64"

; CHECK-LABEL: define float @half(
; CHECK-NEXT: %d = fmul float %x, 5.000000e-01, !mediumPrecision
; CHECK-NEXT: %e = fmul float %y, 5.000000e-01{{$}}
; STOCK-LABEL: define float @half(
; STOCK-NEXT: %d = fmul float %x, 5.000000e-01{{$}}
; STOCK-NEXT: %e = fmul float %y, 5.000000e-01{{$}}
define float @half(float %x, float %y) {
  %d = fdiv float %x, 2.0, !mediumPrecision !0
  %e = fdiv float %y, 2.0
  %s = fadd float %d, %e, !mediumPrecision !0
  ret float %s
}

; CHECK-LABEL: define float @plus_zero(
; CHECK-NEXT: %a = fadd float %x, %y, !mediumPrecision
; CHECK-NEXT: ret float %a
; STOCK-LABEL: define float @plus_zero(
; STOCK-NEXT: %a = fadd float %x, %y, !mediumPrecision
; STOCK-NEXT: ret float %a
define float @plus_zero(float %x, float %y) {
  %a = fadd float %x, %y, !mediumPrecision !0
  %v = fadd float %a, -0.0
  ret float %v
}

!0 = !{}
