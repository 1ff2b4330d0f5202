; Globals that nothing writes move to constant memory under their names.
; RUN: %pxopt -passes=global-promote-read-only -S %s | FileCheck %s
target triple = "zyt64"

; CHECK: @loaded = private addrspace(2) constant [4 x i32] [i32 1, i32 2, i32 3, i32 4], align 16
; CHECK: @already_constant = private addrspace(2) constant i32 5, align 4
; CHECK: @stored = addrspace(1) global [4 x i32] zeroinitializer
; CHECK: @selected = addrspace(1) global i32 0
; CHECK: @called = addrspace(1) global i32 0
; CHECK: @atomic = addrspace(1) global i32 0
; CHECK: @local = addrspace(3) global i32 0
; CHECK: @weak = weak addrspace(1) global i32 0
; CHECK: @unused = addrspace(1) global i32 0
; CHECK: @external = external addrspace(1) global i32
@loaded = addrspace(1) global [4 x i32] [i32 1, i32 2, i32 3, i32 4], align 16
@already_constant = addrspace(1) constant i32 5, align 4
@stored = addrspace(1) global [4 x i32] zeroinitializer
@selected = addrspace(1) global i32 0
@called = addrspace(1) global i32 0
@atomic = addrspace(1) global i32 0
@local = addrspace(3) global i32 0
@weak = weak addrspace(1) global i32 0
@unused = addrspace(1) global i32 0
@external = external addrspace(1) global i32

declare void @take(i32 addrspace(1)*)

; CHECK-LABEL: define i32 @reads(
; CHECK:         %p = getelementptr [4 x i32], [4 x i32] addrspace(2)* @loaded, i32 0, i32 %i
; CHECK:         %a = load i32, i32 addrspace(2)* %p, align 4
; CHECK:         %b = load i32, i32 addrspace(2)* @already_constant
define i32 @reads(i32 %i, i1 %c) {
  %p = getelementptr [4 x i32], [4 x i32] addrspace(1)* @loaded, i32 0, i32 %i
  %a = load i32, i32 addrspace(1)* %p, align 4
  %b = load i32, i32 addrspace(1)* @already_constant
  %q = getelementptr [4 x i32], [4 x i32] addrspace(1)* @stored, i32 0, i32 %i
  store i32 %a, i32 addrspace(1)* %q
  %s = select i1 %c, i32 addrspace(1)* @selected, i32 addrspace(1)* @called
  %d = load i32, i32 addrspace(1)* %s
  call void @take(i32 addrspace(1)* @called)
  %e = atomicrmw add i32 addrspace(1)* @atomic, i32 1 monotonic
  %f = load i32, i32 addrspace(3)* @local
  %g = load i32, i32 addrspace(1)* @weak
  %h = load i32, i32 addrspace(1)* @external
  %s1 = add i32 %a, %b
  %s2 = add i32 %s1, %d
  ret i32 %s2
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
