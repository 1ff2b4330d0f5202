; Where a branch proves two values equal, GVN replaces the uses it
; dominates by hand (not through replaceAllUsesWith): the marked value's
; uses there take the unmarked one, which never gains the mark.
; RUN: %pxopt -passes=gvn -S %s | FileCheck %s
; RUN: %pxopt -passes=gvn -keep-medium-precision=false -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define i32 @equal(
; CHECK-NEXT: entry:
; CHECK-NEXT: %b = mul i32 %y, 3{{$}}
; CHECK-NEXT: %a = add i32 %x, 1, !mediumPrecision
; CHECK: same:
; CHECK-NEXT: %u = add i32 %b, 7, !mediumPrecision
define i32 @equal(i32 %x, i32 %y) {
entry:
  %b = mul i32 %y, 3
  %a = add i32 %x, 1, !mediumPrecision !0
  %e = icmp eq i32 %a, %b
  br i1 %e, label %same, label %other
same:
  %u = add i32 %a, 7, !mediumPrecision !0
  ret i32 %u
other:
  ret i32 %a
}

!0 = !{}
