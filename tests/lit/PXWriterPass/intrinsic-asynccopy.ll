; An asynchronous copy of one float4 from global to local memory: the byte
; count 16 as an immediate, the event the constant 0, and, in a kernel
; without a required work-group size, the guard that lets only the
; work-item with local id (0, 0, 0) issue it; a group of 8 x 8 x 1 has none.
; RUN: %pxopt -passes=px-writer -polyvex-listing %s | FileCheck %s --implicit-check-not=problem:
target triple = "zyt64"
declare i32 @llvm.zyt.asynccopy(<4 x float> addrspace(3)*, <4 x float> addrspace(1)*, i32)
; CHECK-LABEL: record 0 kernel "guarded"
; CHECK: label
; CHECK-NEXT: or [[Q:0:[0-9]+]].x(t5)
; CHECK-NEXT: or [[Q]].x(t5), [[Q]].xxxx(t5)
; CHECK-NEXT: if [[Q]].xxxx(t5)
; CHECK-NEXT: else
; CHECK-NEXT: mov [[S:0:[0-9]+]].x(t5), 15:0x10.xxxx(t5)
; CHECK-NEXT: async.to.l 20:{{.*}}, [[G:2:[0-9]+]].yyyy(t4), [[G]].xxxx(t4), [[S]].xxxx(t5)
; CHECK-NEXT: endif
; CHECK-NEXT: st.g{{.*}}, 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5), 15:0x0.xxxx(t5)
define spir_kernel void @guarded(<4 x float> addrspace(1)* %g, <4 x float> addrspace(3)* %l, <3 x float> addrspace(1)* %g3, <3 x float> addrspace(3)* %l3, i32 %n, i32 addrspace(1)* %o) {
entry:
  %e = call i32 @llvm.zyt.asynccopy(<4 x float> addrspace(3)* %l, <4 x float> addrspace(1)* %g, i32 1)
  store i32 %e, i32 addrspace(1)* %o
  ret void
}
; The name overloaded on its pointer types is the same intrinsic: the
; kernel gets the local ids its guard reads.
; CHECK-LABEL: record 1 kernel "overloaded"
; CHECK: if
; CHECK: async.to.l
declare i32 @llvm.zyt.asynccopy.p3v4f32.p1v4f32(<4 x float> addrspace(3)*, <4 x float> addrspace(1)*, i32)
define spir_kernel void @overloaded(<4 x float> addrspace(1)* %g, <4 x float> addrspace(3)* %l) {
entry:
  %e = call i32 @llvm.zyt.asynccopy.p3v4f32.p1v4f32(<4 x float> addrspace(3)* %l, <4 x float> addrspace(1)* %g, i32 1)
  ret void
}
; CHECK-LABEL: record 2 kernel "small"
; CHECK: label
; CHECK-NEXT: mov [[S:0:[0-9]+]].x(t5), 15:0x10.xxxx(t5)
; CHECK-NEXT: async.to.l 20:{{.*}},{{.*}}, [[S]].xxxx(t5)
; CHECK-NEXT: ret
define spir_kernel void @small(<4 x float> addrspace(1)* %g, <4 x float> addrspace(3)* %l) !reqd_work_group_size !1 {
entry:
  %e = call i32 @llvm.zyt.asynccopy(<4 x float> addrspace(3)* %l, <4 x float> addrspace(1)* %g, i32 1)
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 8, i32 8, i32 1}
