; Which values the target calls sources of divergence.
; RUN: %pxopt -passes=print-zyt-divergence %s | FileCheck %s
target triple = "zyt64"

declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @llvm.zyt.ugetgroupid(i32)
declare i64 @"_Z16::VEM:GetWorkDimv"()
declare i32 @opaque(i32)

; CHECK-LABEL: function 'kernel'
; CHECK-NOT: DIVERGENT: i32 addrspace(1)* %buf
; CHECK: DIVERGENT: %lid = call i32 @llvm.zyt.ugetlocalid
; CHECK-NOT: %gid
; CHECK-NOT: %dim
; CHECK: DIVERGENT: %x = call i32 @opaque
; CHECK: DIVERGENT: %old = atomicrmw
; CHECK-NOT: %g =
define spir_kernel void @kernel(i32 addrspace(1)* %buf) {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %gid = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %dim = call i64 @"_Z16::VEM:GetWorkDimv"()
  %x = call i32 @opaque(i32 %gid)
  %old = atomicrmw add i32 addrspace(1)* %buf, i32 1 seq_cst
  %g = load i32, i32 addrspace(1)* %buf
  ret void
}

; CHECK-LABEL: function 'helper'
; CHECK: DIVERGENT: i32 %a
; CHECK: DIVERGENT: %p = load i32, i32* %q
; CHECK: DIVERGENT: %r = load i32, i32 addrspace(4)* %gen
define i32 @helper(i32 %a, i32* %q, i32 addrspace(4)* %gen) {
  %p = load i32, i32* %q
  %r = load i32, i32 addrspace(4)* %gen
  ret i32 %p
}
