; A module without work-item queries is returned unchanged.
; RUN: %pxopt -passes=markup-used-ids -S %s | FileCheck %s
target triple = "zyt64"

; CHECK: define spir_kernel void @k() {
define spir_kernel void @k() {
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
