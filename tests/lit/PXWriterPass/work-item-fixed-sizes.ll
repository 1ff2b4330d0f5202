; Sizes the program fixes: with a required work-group size, the local size
; is that size, and the global size, offset and group count of the last
; entry point that fixes them are immediates for every kernel. Without a
; required size they stay input registers.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "fixed"
; CHECK: st.g {{.*}} 15:0x40.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK: st.g {{.*}} 15:0x8.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK: st.g {{.*}} 15:0x4.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
; CHECK-LABEL: record 1 kernel "open"
; CHECK: st.g {{.*}} 2:{{[0-9]+}}.{{[xyzw]+}}(t5 b1), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)

declare i32 @"::VEM:GetGlobalSize"(i32) readnone
declare i32 @"::VEM:GetGlobalOffset"(i32) readnone
declare i32 @"::VEM:GetEnqueuedLocalSize"(i32) readnone

define spir_kernel void @fixed(i32 addrspace(1)* %out) !reqd_work_group_size !1 !reqd_global_work_group_size !2 !reqd_global_work_group_offset !3 {
  %size = call i32 @"::VEM:GetGlobalSize"(i32 0)
  store i32 %size, i32 addrspace(1)* %out
  %local = call i32 @"::VEM:GetEnqueuedLocalSize"(i32 0)
  store i32 %local, i32 addrspace(1)* %out
  %offset = call i32 @"::VEM:GetGlobalOffset"(i32 1)
  store i32 %offset, i32 addrspace(1)* %out
  ret void
}

define spir_kernel void @open(i32 addrspace(1)* %out) {
  %size = call i32 @"::VEM:GetGlobalSize"(i32 0)
  store i32 %size, i32 addrspace(1)* %out
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 8, i32 2, i32 1}
!2 = !{i32 64, i32 16, i32 1}
!3 = !{i32 0, i32 4, i32 0}
