; Function addresses taken through casts become identifiers in order of
; first use; calls through them become direct calls (a constant, a constant
; table, a stack table) or a dispatch switch per function type.
; RUN: %pxopt -passes=lower-indirect-calls -S %s | FileCheck %s

target datalayout = "e-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64"
target triple = "zyt64"

; A table of two functions of one type; the tools' list keeps its member.
; CHECK: @table = internal constant [2 x i8*] [i8* inttoptr (i64 1 to i8*), i8* inttoptr (i64 2 to i8*)]
; CHECK: @llvm.used = appending global [1 x i8*] [i8* bitcast (i32 ()* @kept to i8*)]
; CHECK: @stored = global i8* inttoptr (i64 3 to i8*)
@table = internal constant [2 x i8*] [i8* bitcast (i32 (i32)* @twice to i8*), i8* bitcast (i32 (i32)* @negate to i8*)]
@llvm.used = appending global [1 x i8*] [i8* bitcast (i32 ()* @kept to i8*)], section "llvm.metadata"
@stored = global i8* bitcast (void (i64, i64 addrspace(1)*)* @store64 to i8*)

define internal i32 @kept() {
  ret i32 0
}

define internal i32 @twice(i32 %x) {
  %r = shl i32 %x, 1
  ret i32 %r
}

define internal i32 @negate(i32 %x) {
  %r = sub i32 0, %x
  ret i32 %r
}

define internal void @store64(i64 %v, i64 addrspace(1)* %p) {
  store i64 %v, i64 addrspace(1)* %p
  ret void
}

; CHECK-LABEL: define i32 @from_table(
; CHECK-NEXT: %r = call i32 @negate(i32 %x)
; CHECK-NEXT: ret i32 %r
define i32 @from_table(i32 %x) {
  %slot = getelementptr [2 x i8*], [2 x i8*]* @table, i64 0, i64 1
  %fp = load i8*, i8** %slot
  %f = bitcast i8* %fp to i32 (i32)*
  %r = call i32 %f(i32 %x)
  ret i32 %r
}

; CHECK-LABEL: define i32 @from_stack(
; CHECK: %r = call i32 @twice(i32 %x)
; CHECK-NOT: load i32 (i32)*
define i32 @from_stack(i32 %x) {
  %fns = alloca [2 x i32 (i32)*]
  %e0 = getelementptr [2 x i32 (i32)*], [2 x i32 (i32)*]* %fns, i64 0, i64 0
  store i32 (i32)* bitcast (i8* bitcast (i32 (i32)* @twice to i8*) to i32 (i32)*), i32 (i32)** %e0
  %at = getelementptr [2 x i32 (i32)*], [2 x i32 (i32)*]* %fns, i64 0, i64 0
  %f = load i32 (i32)*, i32 (i32)** %at
  %r = call i32 %f(i32 %x)
  ret i32 %r
}

; A stack element stored twice may hold either function at the call: it
; goes through the dispatch, never straight to the first store's callee.
; CHECK-LABEL: define i32 @from_stack_twice(
; CHECK-NOT: call i32 @twice(
; CHECK-NOT: call i32 @negate(
; CHECK: ret i32
define i32 @from_stack_twice(i32 %x, i1 %c) {
  %fns = alloca [2 x i32 (i32)*]
  %e0 = getelementptr [2 x i32 (i32)*], [2 x i32 (i32)*]* %fns, i64 0, i64 0
  store i32 (i32)* @twice, i32 (i32)** %e0
  br i1 %c, label %other, label %call
other:
  store i32 (i32)* @negate, i32 (i32)** %e0
  br label %call
call:
  %f = load i32 (i32)*, i32 (i32)** %e0
  %r = call i32 %f(i32 %x)
  ret i32 %r
}

; A known identifier whose callee takes other argument types: the
; arguments are adjusted.
; A call through a cast of the function itself is left as it is.
; CHECK-LABEL: define i64 @known(
; CHECK-NEXT: %w = zext i32 %v to i64
; CHECK-NEXT: %AdjustedArg = zext i32 %v to i64
; CHECK-NEXT: %AdjustedArg1 = bitcast i8 addrspace(1)* %p to i64 addrspace(1)*
; CHECK-NEXT: call void @store64(i64 %AdjustedArg, i64 addrspace(1)* %AdjustedArg1)
; CHECK-NEXT: %AdjustedArg2 = bitcast i8 addrspace(1)* null to i64 addrspace(1)*
; CHECK-NEXT: call void @store64(i64 %w, i64 addrspace(1)* %AdjustedArg2)
; CHECK-NEXT: call void bitcast (void (i64, i64 addrspace(1)*)* @store64 to void (i32, i8 addrspace(1)*)*)(i32 %v, i8 addrspace(1)* %p)
; CHECK-NEXT: %AdjustedArgumentCall = call i32 @twice(i32 %v)
define i64 @known(i32 %v, i8 addrspace(1)* %p) {
  %w = zext i32 %v to i64
  %t = trunc i64 %w to i32
  call void inttoptr (i64 3 to void (i32, i8 addrspace(1)*)*)(i32 %v, i8 addrspace(1)* %p)
  call void inttoptr (i64 3 to void (i32, i8 addrspace(1)*)*)(i32 %t, i8 addrspace(1)* null)
  call void bitcast (void (i64, i64 addrspace(1)*)* @store64 to void (i32, i8 addrspace(1)*)*)(i32 %v, i8 addrspace(1)* %p)
  %r = call i32 inttoptr (i64 1 to i32 (i32)*)(i32 %v)
  %r64 = zext i32 %r to i64
  ret i64 %r64
}

; An identifier the table does not hold takes the dispatch way.
; CHECK-LABEL: define i32 @unknown(
; CHECK-NEXT: %indirect_selector = ptrtoint i32 (i32)* %f to i64
; CHECK-NEXT: %r = call i32 @"VEM::IndirectCallDispatch"(i64 %indirect_selector, i32 %x)
; CHECK-NEXT: %s = call i32 @"VEM::IndirectCallDispatch"(i64 9, i32 %r)
; CHECK-NEXT: %indirect_selector1 = ptrtoint void (i64, i64 addrspace(1)*)* %g to i64
; CHECK-NEXT: call void @"VEM::IndirectCallDispatch.1"(i64 %indirect_selector1, i64 0, i64 addrspace(1)* null)
define i32 @unknown(i32 (i32)* %f, void (i64, i64 addrspace(1)*)* %g, i32 %x) {
  %r = call i32 %f(i32 %x)
  %s = call i32 inttoptr (i64 9 to i32 (i32)*)(i32 %r)
  call void %g(i64 0, i64 addrspace(1)* null)
  ret i32 %s
}

; An internal kernel loses the kernel calling convention.
; CHECK: define internal void @inner()
define internal spir_kernel void @inner() {
  ret void
}

; One dispatch per called type, one case per identified function of it.
; CHECK-LABEL: define private i32 @"VEM::IndirectCallDispatch"(i64 %0, i32 %1)
; CHECK-NEXT: switch i64 %0, label %[[TRAP:[0-9]+]] [
; CHECK-NEXT: i64 1, label %twice
; CHECK-NEXT: i64 2, label %negate
; CHECK-NEXT: ]
; CHECK: twice:
; CHECK-NEXT: %[[T:[0-9]+]] = call i32 @twice(i32 %1)
; CHECK-NEXT: ret i32 %[[T]]
; CHECK: negate:
; CHECK: {{^}}[[TRAP]]:
; CHECK-NEXT: unreachable
; CHECK-LABEL: define private void @"VEM::IndirectCallDispatch.1"(i64 %0, i64 %1, i64 addrspace(1)* %2)
; CHECK-NEXT: switch i64 %0, label %[[TRAP1:[0-9]+]] [
; CHECK-NEXT: i64 3, label %store64
; CHECK-NEXT: ]
; CHECK: {{^}}[[TRAP1]]:
; CHECK-NEXT: unreachable
; CHECK: attributes #{{[0-9]+}} = { alwaysinline }

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
