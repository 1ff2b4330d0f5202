; One record per kernel of the combined list, handed out to the enqueued
; kernels first, then to the entry points; a kernel that is both takes one
; record. Each record is named (the identifier inside a mangled name, and
; the whole name) and holds the program of its kernel.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK: program kernels 3 capacity 3 workGroupConstants 0
; CHECK-NEXT: globals 0
; CHECK-NEXT: data 0 bytes
; CHECK-NEXT: relocations 0
; CHECK-NEXT: record 0 kernel "worker" link "_Z6workerPU3AS4v"
; CHECK: insts 3
; CHECK-NEXT: 0: func 9:-1.xyzw(t0)
; CHECK-NEXT: 1: label
; CHECK-NEXT: 2: ret
; CHECK-NEXT: record 1 kernel "alpha" link "alpha"
; CHECK: insts 3
; CHECK-NEXT: 0: func
; CHECK-NEXT: 1: label
; CHECK-NEXT: 2: ret
; CHECK-NEXT: record 2 kernel "zeta" link "zeta"
; CHECK: insts 4
; CHECK-NEXT: 0: func
; CHECK-NEXT: 1: label
; CHECK-NEXT: 2: st.g
; CHECK-NEXT: 3: ret
; CHECK-NOT: record

define spir_kernel void @zeta(i32 addrspace(1)* %p) {
  store i32 1, i32 addrspace(1)* %p
  ret void
}

define spir_kernel void @alpha() {
  ret void
}

define void @_Z6workerPU3AS4v(i8 addrspace(4)* %context) {
  ret void
}

; The enqueued kernels: the worker, and alpha, an entry point too.
!opencl.enqueued_kernels = !{!1, !2}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{void (i8 addrspace(4)*)* @_Z6workerPU3AS4v}
!2 = !{void ()* @alpha}
