; Which kernels reach a query: through chains of calls, from kernels that
; agree, and from a kernel without a required size that calls another
; kernel.
; RUN: %pxopt -passes=expand-work-group-size-queries -S %s | FileCheck %s
target triple = "zyt64"

declare i64 @_Z12get_local_idj(i32)
declare i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32)

; Two levels below two kernels of 32 x 1 x 1: the size is fixed, so the
; enqueued size is a constant and dimension 1 is 0.
; CHECK-LABEL: define spir_func void @leaf(
; CHECK-NEXT:    %x = call i64 @_Z12get_local_idj(i32 0), !range [[R32:![0-9]+]]
; CHECK-NEXT:    store volatile i64 %x, i64 addrspace(1)* %out
; CHECK-NEXT:    store volatile i64 0, i64 addrspace(1)* %out
; CHECK-NEXT:    store volatile i64 32, i64 addrspace(1)* %out
define spir_func void @leaf(i64 addrspace(1)* %out) {
  %x = call i64 @_Z12get_local_idj(i32 0)
  %y = call i64 @_Z12get_local_idj(i32 1)
  %s = call i64 @"_Z26::VEM:GetEnqueuedLocalSizej"(i32 0)
  store volatile i64 %x, i64 addrspace(1)* %out
  store volatile i64 %y, i64 addrspace(1)* %out
  store volatile i64 %s, i64 addrspace(1)* %out
  ret void
}

define spir_func void @mid(i64 addrspace(1)* %out) {
  call spir_func void @leaf(i64 addrspace(1)* %out)
  ret void
}

define spir_kernel void @first(i64 addrspace(1)* %out) !reqd_work_group_size !1 {
  call spir_func void @mid(i64 addrspace(1)* %out)
  ret void
}

define spir_kernel void @second(i64 addrspace(1)* %out) !reqd_work_group_size !1 {
  call spir_func void @mid(i64 addrspace(1)* %out)
  ret void
}

; A kernel of 16 x 1 x 1 that a kernel without a required size calls: its
; own queries take the default bounds.
; CHECK-LABEL: define spir_kernel void @inner(
; CHECK-NEXT:    %x = call i64 @_Z12get_local_idj(i32 0), !range [[R1024:![0-9]+]]
define spir_kernel void @inner(i64 addrspace(1)* %out) !reqd_work_group_size !2 {
  %x = call i64 @_Z12get_local_idj(i32 0)
  store volatile i64 %x, i64 addrspace(1)* %out
  ret void
}

define spir_kernel void @outer(i64 addrspace(1)* %out) {
  call spir_kernel void @inner(i64 addrspace(1)* %out)
  ret void
}

; CHECK-DAG: [[R32]] = !{i64 0, i64 32}
; CHECK-DAG: [[R1024]] = !{i64 0, i64 1024}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 32, i32 1, i32 1}
!2 = !{i32 16, i32 1, i32 1}
