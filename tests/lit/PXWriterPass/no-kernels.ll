; A module without kernels gets no record and no program-scope data, even
; with used globals.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s
target triple = "zyt64"

; CHECK: program kernels 0 capacity 0 workGroupConstants 0
; CHECK-NEXT: globals 0
; CHECK-NEXT: data 0 bytes
; CHECK-NEXT: relocations 0
; CHECK-NOT: {{.}}

@counter = addrspace(1) global i32 7

define void @helper() {
  store i32 0, i32 addrspace(1)* @counter
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
