; Memory facts on a small fixture: private sizes with a call between two
; escaping allocas, a parameter root, pointer spaces through a select and
; printf-only strings.
; RUN: %pxopt -passes=print-memory-info %s | FileCheck %s

target triple = "zyt64"

@fmt = private addrspace(2) constant [3 x i8] c"%d\00"
declare i32 @printf(i8 addrspace(2)*, ...)

; CHECK: global @fmt: beyond-printf=no

define void @g() {
  %a = alloca [10 x i32]
  %i = ptrtoint [10 x i32]* %a to i64
  ret void
}

; CHECK-LABEL: function f: private=14
define void @f() {
  %a = alloca [4 x i32]
  %i = ptrtoint [4 x i32]* %a to i64
  call void @g()
  %b = alloca [8 x i32]
  %j = ptrtoint [8 x i32]* %b to i64
  ret void
}

; CHECK-LABEL: function callee: private=0
; CHECK-NEXT: %p: base=%p root=%buffer spaces=none non-escaping=yes
define void @callee(i32 addrspace(1)* %p) {
  %v = load i32, i32 addrspace(1)* %p
  ret void
}

; CHECK-LABEL: function k: private=0 large-work-group-collective=no
; CHECK: %s: base=none root=none spaces=global|local
define spir_kernel void @k(i32 addrspace(1)* %buffer, i32 addrspace(1)* %gbuf, i32 addrspace(3)* %l, i1 %c) {
  call void @callee(i32 addrspace(1)* %buffer)
  %a = addrspacecast i32 addrspace(1)* %gbuf to i32 addrspace(4)*
  %b = addrspacecast i32 addrspace(3)* %l to i32 addrspace(4)*
  %s = select i1 %c, i32 addrspace(4)* %a, i32 addrspace(4)* %b
  %f = getelementptr [3 x i8], [3 x i8] addrspace(2)* @fmt, i32 0, i32 0
  %r = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* %f, i32 1)
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
