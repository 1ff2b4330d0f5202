; Kernels called or referenced inside the module get one "_duplicate" twin
; under the default calling convention; every kernel loses its unreachable
; blocks first, so the twin has none either.
; RUN: %pxopt -passes=duplicate-kernels -S %s | FileCheck %s

target triple = "zyt64"

@stored = global void (i32 addrspace(1)*)* null

; CHECK-LABEL: define spir_kernel void @called(
; CHECK-NOT: dead:
; CHECK: ret void
define spir_kernel void @called(i32 addrspace(1)* %p) !kernel_arg_addr_space !1 {
entry:
  store i32 1, i32 addrspace(1)* %p
  ret void
dead:
  store i32 2, i32 addrspace(1)* %p
  ret void
}

; Both callers call the one twin, with its calling convention.
; CHECK-LABEL: define spir_kernel void @caller_a(
; CHECK: call void @called_duplicate(
define spir_kernel void @caller_a(i32 addrspace(1)* %p) {
  call spir_kernel void @called(i32 addrspace(1)* %p)
  ret void
}

; CHECK-LABEL: define spir_kernel void @caller_b(
; CHECK: call void @called_duplicate(
define spir_kernel void @caller_b(i32 addrspace(1)* %p) {
  call spir_kernel void @called(i32 addrspace(1)* %p)
  ret void
}

; A stored address is a use too.
; CHECK-LABEL: define spir_kernel void @stored_kernel(
; CHECK-LABEL: define void @store_address(
; CHECK: store void (i32 addrspace(1)*)* @stored_kernel_duplicate, void (i32 addrspace(1)*)** @stored
define spir_kernel void @stored_kernel(i32 addrspace(1)* %p) {
  ret void
}
define void @store_address() {
  store void (i32 addrspace(1)*)* @stored_kernel, void (i32 addrspace(1)*)** @stored
  ret void
}

; A kernel nobody uses gets no twin but still loses its dead block.
; CHECK-LABEL: define spir_kernel void @unused(
; CHECK-NOT: unreachable_tail:
define spir_kernel void @unused() {
entry:
  ret void
unreachable_tail:
  ret void
}

; The twins, at the module's end; the metadata stays with the kernel.
; CHECK-LABEL: define void @called_duplicate(
; CHECK-NOT: dead:
; CHECK: ret void
; CHECK-LABEL: define void @stored_kernel_duplicate(
; CHECK-NOT: @unused_duplicate
; CHECK: !opencl.kernels = !{![[K:[0-9]+]]}
; CHECK: ![[K]] = !{void (i32 addrspace(1)*)* @called}

!opencl.ocl.version = !{!0}
!opencl.kernels = !{!2}
!0 = !{i32 2, i32 0}
!1 = !{i32 1}
!2 = !{void (i32 addrspace(1)*)* @called}
