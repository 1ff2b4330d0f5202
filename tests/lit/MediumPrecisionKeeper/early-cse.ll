; EarlyCSE merges twins into the first. The survivor keeps the mark only
; when both carried it; stock LLVM keeps whatever the survivor had.
; Instructions become twins when their operands do.
; RUN: %pxopt -passes=early-cse -S %s | FileCheck %s
; RUN: %pxopt -passes=early-cse -keep-medium-precision=false -S %s | FileCheck %s --check-prefix=STOCK
; RUN: sed -e '/^target triple/d' %s | opt -passes=early-cse -S - | FileCheck %s --check-prefix=STOCK
target triple = "zyt64"

; CHECK-LABEL: define float @merges(
; CHECK-NEXT: %both = fadd float %x, %y, !mediumPrecision
; CHECK-NEXT: %first = fmul float %x, %y{{$}}
; CHECK-NEXT: %second = fsub float %x, %y{{$}}
; CHECK-NEXT: %neither = fdiv float %x, %y{{$}}
; STOCK-LABEL: define float @merges(
; STOCK-NEXT: %both = fadd float %x, %y, !mediumPrecision
; STOCK-NEXT: %first = fmul float %x, %y, !mediumPrecision
; STOCK-NEXT: %second = fsub float %x, %y{{$}}
; STOCK-NEXT: %neither = fdiv float %x, %y{{$}}
define float @merges(float %x, float %y) {
  %both = fadd float %x, %y, !mediumPrecision !0
  %both.2 = fadd float %x, %y, !mediumPrecision !0
  %first = fmul float %x, %y, !mediumPrecision !0
  %first.2 = fmul float %x, %y
  %second = fsub float %x, %y
  %second.2 = fsub float %x, %y, !mediumPrecision !0
  %neither = fdiv float %x, %y
  %neither.2 = fdiv float %x, %y
  %r1 = fadd float %both, %both.2
  %r2 = fadd float %first, %first.2
  %r3 = fadd float %second, %second.2
  %r4 = fadd float %neither, %neither.2
  %r5 = fadd float %r1, %r2
  %r6 = fadd float %r3, %r4
  %r = fadd float %r5, %r6
  ret float %r
}

; CHECK-LABEL: define float @chained(
; CHECK-NEXT: %a = fadd float %x, %y, !mediumPrecision
; CHECK-NEXT: %b = fmul float %a, %x{{$}}
; STOCK-LABEL: define float @chained(
; STOCK-NEXT: %a = fadd float %x, %y, !mediumPrecision
; STOCK-NEXT: %b = fmul float %a, %x, !mediumPrecision
define float @chained(float %x, float %y) {
  %a = fadd float %x, %y, !mediumPrecision !0
  %a.2 = fadd float %x, %y, !mediumPrecision !0
  %b = fmul float %a, %x, !mediumPrecision !0
  %b.2 = fmul float %a.2, %x
  %r = fadd float %b, %b.2
  ret float %r
}

!0 = !{}
