; A kernel that a later kernel calls belongs to both: its calls take the
; later kernel's copies, as the later kernel's own calls do.
; RUN: %pxopt -passes=unique-function-calls -S %s | FileCheck %s
target triple = "zyt64"

define i64 @h() {
  ret i64 1
}

; CHECK-LABEL: define spir_kernel void @a(
; CHECK-NEXT:    call i64 @h()
define spir_kernel void @a() {
  %x = call i64 @h()
  ret void
}

; CHECK-LABEL: define spir_kernel void @inner(
; CHECK-NEXT:    call i64 @houter()
define spir_kernel void @inner() {
  %x = call i64 @h()
  ret void
}

; CHECK-LABEL: define spir_kernel void @outer(
; CHECK-NEXT:    call void @inner()
; CHECK-NEXT:    call i64 @houter()
define spir_kernel void @outer() {
  call void @inner()
  %x = call i64 @h()
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
