; Two returning blocks become one "UnifiedReturnBlock" with the phi
; "UnifiedRetVal"; two unreachable blocks become one.
; RUN: %pxopt -passes=unify-function-exit-nodes -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define i32 @two_returns(
; CHECK:       a:
; CHECK-NEXT:    br label %UnifiedReturnBlock
; CHECK:       b:
; CHECK-NEXT:    br label %UnifiedReturnBlock
; CHECK:       UnifiedReturnBlock:
; CHECK-NEXT:    %UnifiedRetVal = phi i32 [ 1, %a ], [ 2, %b ]
; CHECK-NEXT:    ret i32 %UnifiedRetVal
; CHECK-NOT:   ret
define i32 @two_returns(i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  ret i32 1
b:
  ret i32 2
}

; CHECK-LABEL: define void @void_returns_and_traps(
; CHECK-COUNT-2: br label %UnifiedUnreachableBlock
; CHECK-COUNT-2: br label %UnifiedReturnBlock
; CHECK:       UnifiedUnreachableBlock:
; CHECK-NEXT:    unreachable
; CHECK:       UnifiedReturnBlock:
; CHECK-NEXT:    ret void
define void @void_returns_and_traps(i32 %s) {
entry:
  switch i32 %s, label %r1 [ i32 0, label %u1
                             i32 1, label %u2
                             i32 2, label %r2 ]
u1:
  unreachable
u2:
  unreachable
r1:
  ret void
r2:
  ret void
}

; One exit already: nothing to do.
; CHECK-LABEL: define void @single(
; CHECK-NEXT:    ret void
define void @single() {
  ret void
}
