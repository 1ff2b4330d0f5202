; An alloca of a run-time element count fails the compile with its message;
; the process lives and pxopt exits non-zero.
; RUN: not %pxopt -passes=px-writer -polyvex-listing %s 2>&1 | FileCheck %s
target triple = "zyt64"

; CHECK: error: Dynamic allocations are not supported.
define spir_kernel void @dynamic(i32 %n) {
  %d = alloca i32, i32 %n
  store i32 0, i32* %d
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
