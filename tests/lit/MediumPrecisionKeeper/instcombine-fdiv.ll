; InstCombine turns a division by 2.0 into a new multiplication by 0.5,
; which replaces the division: the keeper gives it the division's mark,
; stock LLVM none. An unmarked division never gains it.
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

!0 = !{}
