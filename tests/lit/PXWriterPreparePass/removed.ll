; freeze x stands for x, and noalias scope declarations go; a function
; without anything to rewrite stays as it was.
; RUN: %pxopt -passes=px-writer-prepare -S %s | FileCheck %s --implicit-check-not='= freeze' --implicit-check-not='call {{.*}}noalias.scope.decl'
target triple = "zyt64"

; CHECK-LABEL: define i32 @frozen(
; CHECK-NEXT: %s = add i32 %x, 1
; CHECK-NEXT: ret i32 %s
define i32 @frozen(i32 %x) {
  %f = freeze i32 %x
  %s = add i32 %f, 1
  ret i32 %s
}

; CHECK-LABEL: define void @scoped(
; CHECK-NEXT: store i32 1, i32* %p, align 4
; CHECK-NEXT: ret void
define void @scoped(i32* %p) {
  call void @llvm.experimental.noalias.scope.decl(metadata !0)
  store i32 1, i32* %p, align 4
  ret void
}

; CHECK-LABEL: define i32 @plain(
; CHECK-NEXT: %m = mul i32 %x, %x
; CHECK-NEXT: ret i32 %m
define i32 @plain(i32 %x) {
  %m = mul i32 %x, %x
  ret i32 %m
}

declare void @llvm.experimental.noalias.scope.decl(metadata)

!0 = !{!1}
!1 = distinct !{!1, !2}
!2 = distinct !{!2}
