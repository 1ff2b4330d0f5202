; Loads of a private global that run before anything else in the entry
; function touches it read its initial value: a direct load takes the
; initializer, an element load through a constant GEP reads a private
; copy "singleEntryOptAlloca". Loads after or beside a store, in a loop
; whose body stores later, of a global another function stores, or of a
; constant or external global stay.
; RUN: %pxopt -passes=remove-single-entry-global-load -S %s | FileCheck %s
target triple = "zyt64"

@counter = internal global i32 7
@table = private global [4 x float] [float 1.0, float 2.0, float 3.0, float 4.0]
@shared = internal global i32 3
@fixed = internal constant i32 5
@outside = global i32 9
@looped = internal global i32 11
@branchy = internal global i32 13

; CHECK-LABEL: define void @main(
; CHECK-NEXT: entry:
; CHECK-NEXT:   %singleEntryOptAlloca = alloca [4 x float]
; CHECK-NEXT:   %c = load i32, i32* @counter
; CHECK-NEXT:   %c1 = add i32 7, 1
; CHECK-NEXT:   store i32 %c1, i32* @counter
; CHECK-NEXT:   %again = load i32, i32* @counter
; CHECK-NEXT:   store [4 x float] [float 1.000000e+00, float 2.000000e+00, float 3.000000e+00, float 4.000000e+00], [4 x float]* %singleEntryOptAlloca
; CHECK-NEXT:   [[E:%.*]] = getelementptr inbounds [4 x float], [4 x float]* %singleEntryOptAlloca, i64 0, i64 2
; CHECK-NEXT:   %t = load float, float* [[E]]
; CHECK-NEXT:   %s = load i32, i32* @shared
; CHECK-NEXT:   %f = load i32, i32* @fixed
; CHECK-NEXT:   %o = load i32, i32* @outside
; CHECK-NEXT:   %sum1 = add i32 %again, %s
; CHECK:      loop:
; CHECK:        %l = load i32, i32* @looped
; CHECK:        %b = load i32, i32* @branchy
define void @main(i32 %n) {
entry:
  %c = load i32, i32* @counter
  %c1 = add i32 %c, 1
  store i32 %c1, i32* @counter
  %again = load i32, i32* @counter
  %t = load float, float* getelementptr ([4 x float], [4 x float]* @table, i64 0, i64 2)
  %s = load i32, i32* @shared
  %f = load i32, i32* @fixed
  %o = load i32, i32* @outside
  %sum1 = add i32 %again, %s
  %sum2 = add i32 %f, %o
  store volatile float %t, float* undef
  store volatile i32 %sum2, i32* undef
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %l = load i32, i32* @looped
  %l1 = add i32 %l, 1
  store i32 %l1, i32* @looped
  %i1 = add i32 %i, 1
  %more = icmp ult i32 %i1, %n
  br i1 %more, label %loop, label %split
split:
  %cond = icmp eq i32 %n, 0
  br i1 %cond, label %left, label %right
left:
  %b = load i32, i32* @branchy
  store volatile i32 %b, i32* undef
  br label %done
right:
  store i32 1, i32* @branchy
  br label %done
done:
  ret void
}

define void @helper() {
  store i32 4, i32* @shared
  ret void
}

!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!0 = !{void (i32)* @main, !1}
!1 = !{!"ExeModel", !"Fragment"}
