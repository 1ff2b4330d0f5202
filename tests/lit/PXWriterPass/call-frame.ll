; A kernel with private memory has a private stack pointer, started before
; its first block; a call passes the caller's stack pointer into the
; callee's before op 139.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "framed"
; CHECK: insts
; CHECK-NEXT: func
; CHECK-NEXT: mov 0:[[FRAME:[0-9]+]].x(t4), 15:0x0.xxxx(t4)
; CHECK-NEXT: label
; CHECK: mov 0:[[CALLEE:[0-9]+]].x(t4), 0:[[FRAME]].xxxx(t4)
; CHECK-NEXT: call 9:[[FILL:[0-9]+]].xxxx(t0)
; CHECK-NEXT: ret
; CHECK-NEXT: func 9:[[FILL]].xxxx(t0)
define internal void @fill(i32* %p) {
  store i32 1, i32* %p
  ret void
}
define spir_kernel void @framed(i32 %i, i64 addrspace(1)* %out) {
  %a = alloca [4 x i32]
  %p = getelementptr [4 x i32], [4 x i32]* %a, i32 0, i32 1
  %n = ptrtoint i32* %p to i64
  store i64 %n, i64 addrspace(1)* %out
  call void @fill(i32* %p)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
