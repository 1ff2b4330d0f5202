; async_work_group_strided_copy. Without a required size of at most 128
; invocations only the invocation at local id (0, 0, 0) copies: the guard
; tests x, y and z, so no two invocations of a 3-D group issue the same
; copy. The element size times the lane count (a float4: 16) is the
; element's bytes; the stride in bytes is that times the stride. A copy
; into local memory names the source's memory (global 3, constant 1); a
; copy out of it names the local operand. The event is the constant 0.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"

; CHECK-LABEL: record 0 kernel "guarded"
; CHECK: usesSubgroups 1
; CHECK: label
; CHECK-NEXT: mov [[P:0:[0-9]+]].x(t5), [[LOCAL:0:[0-9]+]].xxxx(t4)
; CHECK-NEXT: or [[Q:0:[0-9]+]].x(t5), [[X:[0-9]+:[0-9]+]].xxxx(t5), [[Y:[0-9]+:[0-9]+]].yyyy(t5)
; CHECK-NEXT: or [[Q]].x(t5), [[Q]].xxxx(t5), [[Z:0:[0-9]+]].xxxx(t5)
; CHECK-NEXT: if [[Q]].xxxx(t5)
; CHECK-NEXT: else
; CHECK-NEXT: mul [[B:0:[0-9]+]].x(t5), 15:0x4.xxxx(t5), [[S:2:3]].xxxx(t4)
; CHECK-NEXT: copy.to.l 20:0.x(t4 i{{[0-9]+}}:[[PN:[0-9]+]]), [[G:2:1]].yyyy(t4), [[G]].xxxx(t4), 15:0x4.xxxx(t5), [[N:2:2]].xxxx(t4), [[B]].xxxx(t5), 15:0x3.xxxx(t5)
; CHECK-NEXT: endif
; CHECK-NEXT: mov [[P2:0:[0-9]+]].x(t5), [[LOCAL]].xxxx(t4)
; CHECK-NEXT: or [[Q2:0:[0-9]+]].x(t5), [[X]].xxxx(t5), [[Y]].yyyy(t5)
; CHECK-NEXT: or [[Q2]].x(t5), [[Q2]].xxxx(t5), [[Z]].xxxx(t5)
; CHECK-NEXT: if [[Q2]].xxxx(t5)
; CHECK-NEXT: else
; CHECK-NEXT: mul [[B2:0:[0-9]+]].x(t5), 15:0x4.xxxx(t5), [[S]].xxxx(t4)
; CHECK-NEXT: copy.to.g [[G]].yyyy(t4), [[G]].xxxx(t4), 15:0x4.xxxx(t5), [[N]].xxxx(t4), [[B2]].xxxx(t5), 20:0.xxxx(t4 i{{[0-9]+}}:{{[0-9]+}})
; CHECK-NEXT: endif
; CHECK-NEXT: ret

; CHECK-LABEL: record 1 kernel "small"
; CHECK: label
; CHECK-NEXT: mov {{.*}}(t5),
; CHECK-NEXT: mul [[B:0:[0-9]+]].x(t5), 15:0x10.xxxx(t5), 2:3.xxxx(t4)
; CHECK-NEXT: copy.to.l 20:0.x(t0 {{.*}}), 2:1.yyyy(t4), 2:1.xxxx(t4), 15:0x10.xxxx(t5), 2:2.xxxx(t4), [[B]].xxxx(t5), 15:0x1.xxxx(t5)
; CHECK-NEXT: ret

declare i64 @_Z29async_work_group_strided_copyPU3AS3iPU3AS1Kimm9ocl_event(i32 addrspace(3)*, i32 addrspace(1)*, i64, i64, i64)
declare i64 @_Z29async_work_group_strided_copyPU3AS1iPU3AS3Kimm9ocl_event(i32 addrspace(1)*, i32 addrspace(3)*, i64, i64, i64)
declare i64 @_Z29async_work_group_strided_copyPU3AS3Dv4_fPU3AS2KS_mm9ocl_event(<4 x float> addrspace(3)*, <4 x float> addrspace(2)*, i64, i64, i64)
define spir_kernel void @guarded(i32 addrspace(3)* %l, i32 addrspace(1)* %g, i64 %n, i64 %s) {
  %e = call i64 @_Z29async_work_group_strided_copyPU3AS3iPU3AS1Kimm9ocl_event(i32 addrspace(3)* %l, i32 addrspace(1)* %g, i64 %n, i64 %s, i64 0)
  %f = call i64 @_Z29async_work_group_strided_copyPU3AS1iPU3AS3Kimm9ocl_event(i32 addrspace(1)* %g, i32 addrspace(3)* %l, i64 %n, i64 %s, i64 %e)
  ret void
}
define spir_kernel void @small(<4 x float> addrspace(3)* %l, <4 x float> addrspace(2)* %c, i64 %n, i64 %s) !reqd_work_group_size !1 {
  %e = call i64 @_Z29async_work_group_strided_copyPU3AS3Dv4_fPU3AS2KS_mm9ocl_event(<4 x float> addrspace(3)* %l, <4 x float> addrspace(2)* %c, i64 %n, i64 %s, i64 0)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 8, i32 8, i32 1}
