; LICM hoists a loop-invariant division that may not execute and drops
; the kinds it does not know: the keeper gives the division its mark back.
; RUN: %pxopt -passes='loop-mssa(licm)' -S %s | FileCheck %s
; RUN: %pxopt -passes='loop-mssa(licm)' -keep-medium-precision=false -S %s | FileCheck %s --check-prefix=STOCK
; RUN: sed -e '/^target triple/d' %s | opt -passes='loop-mssa(licm)' -S - | FileCheck %s --check-prefix=STOCK
target triple = "zyt64"

; CHECK-LABEL: define float @licm(
; CHECK-NEXT: entry:
; CHECK-NEXT: %m = fdiv float %x, %y, !mediumPrecision
; CHECK: %t = fadd float %acc, %m, !mediumPrecision
; STOCK-LABEL: define float @licm(
; STOCK-NEXT: entry:
; STOCK-NEXT: %m = fdiv float %x, %y{{$}}
; STOCK: %t = fadd float %acc, %m, !mediumPrecision
define float @licm(i32 %n, float %x, float %y, i1 %c) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %latch ]
  %acc = phi float [ 0.0, %entry ], [ %acc1, %latch ]
  br i1 %c, label %body, label %latch
body:
  %m = fdiv float %x, %y, !mediumPrecision !0
  %t = fadd float %acc, %m, !mediumPrecision !0
  br label %latch
latch:
  %acc1 = phi float [ %t, %body ], [ %acc, %loop ]
  %i1 = add i32 %i, 1
  %done = icmp eq i32 %i1, %n
  br i1 %done, label %exit, label %loop
exit:
  ret float %acc1
}

!0 = !{}
