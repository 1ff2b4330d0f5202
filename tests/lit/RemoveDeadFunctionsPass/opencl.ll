; In OpenCL modules defined global variables become internal and dso_local,
; except weak ones; declarations (extern globals) and LLVM's own globals keep
; their linkage, and so do functions.
; RUN: %pxopt -passes=remove-dead-functions -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-DAG: @plain = internal addrspace(1) global i32 1
; CHECK-DAG: @hidden = internal addrspace(1) global i32 2
; CHECK-DAG: @weak = weak addrspace(1) global i32 3
; CHECK-DAG: @already = internal addrspace(1) global i32 4
; CHECK-DAG: @common = internal addrspace(1) global i32 0
; CHECK-DAG: @extern = external addrspace(1) global i32
; CHECK-DAG: @llvm.used = appending global [1 x i8*] [i8* bitcast (void ()* @helper to i8*)], section "llvm.metadata"
@plain = addrspace(1) global i32 1
@hidden = hidden addrspace(1) global i32 2
@weak = weak addrspace(1) global i32 3
@already = internal addrspace(1) global i32 4
@common = common addrspace(1) global i32 0
@extern = external addrspace(1) global i32
@llvm.used = appending global [1 x i8*] [i8* bitcast (void ()* @helper to i8*)], section "llvm.metadata"

; CHECK-DAG: define spir_kernel void @k()
define spir_kernel void @k() {
  %v = load i32, i32 addrspace(1)* @extern
  store i32 %v, i32 addrspace(1)* @plain
  ret void
}

; Kept alive by llvm.used, linkage unchanged.
; CHECK-DAG: define void @helper()
define void @helper() {
  ret void
}

; CHECK-NOT: @unused
define void @unused() {
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
