; One kernel, or a function reached by only one: nothing is copied. A kernel
; listed as entry point and as enqueued kernel is one root.
; RUN: %pxopt -passes=unique-function-calls -S %s | FileCheck %s
target triple = "zyt64"

define void @f() {
  ret void
}

; CHECK-LABEL: define spir_kernel void @k(
; CHECK-NEXT:    call void @f()
define spir_kernel void @k() {
  call void @f()
  call void @f()
  ret void
}
; CHECK-NOT: define void @fk

!opencl.ocl.version = !{!0}
!opencl.enqueued_kernels = !{!1}
!0 = !{i32 2, i32 0}
!1 = !{void ()* @k}
