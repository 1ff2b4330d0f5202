; Which functions get alwaysinline, and the duplicate for single calls of a
; function that other callers call several times.
; RUN: %pxopt -passes=inline-functions -S %s | FileCheck %s
target triple = "zyt64"

; Called once from a kernel: marked.
; CHECK: define i32 @once(i32 %x) #[[ALWAYS:[0-9]+]] {
define i32 @once(i32 %x) {
  ret i32 %x
}

; Called twice from one kernel, nowhere else: left.
; CHECK: define i32 @twice(i32 %x) {
define i32 @twice(i32 %x) {
  ret i32 %x
}

; Once from @a, twice from @b: @a calls the marked duplicate, @b keeps g.
; CHECK: define i32 @g(i32 %x) {
define i32 @g(i32 %x) {
  ret i32 %x
}

; @leaf's one call is in @middle: marked. @middle, called twice from one
; kernel, stays.
; CHECK: define i32 @leaf(i32 %x) #[[ALWAYS]] {
define i32 @leaf(i32 %x) {
  ret i32 %x
}

; CHECK: define i32 @middle(i32 %x) {
define i32 @middle(i32 %x) {
  %r = call i32 @leaf(i32 %x)
  ret i32 %r
}

; noinline, but its address travels through a cast: still a candidate, and
; marked it loses noinline (the two cannot stand together).
; CHECK: define i32 @addressed(i32 %x) #[[ALWAYS]] {
define i32 @addressed(i32 %x) noinline {
  ret i32 %x
}

; noinline and called once: left.
; CHECK: define i32 @kept(i32 %x) #[[NOINLINE:[0-9]+]] {
define i32 @kept(i32 %x) noinline {
  ret i32 %x
}

; CHECK-LABEL: define spir_kernel void @a(
; CHECK-NEXT:    call i32 @once(i32 %x)
; CHECK-NEXT:    call i32 @twice(i32 %x)
; CHECK-NEXT:    call i32 @twice(i32 %x)
; CHECK-NEXT:    call i32 @g__inline_duplicate(i32 %x)
; CHECK-NEXT:    call i32 @middle(i32 %x)
; CHECK-NEXT:    call i32 @middle(i32 %x)
; CHECK-NEXT:    call i32 @kept(i32 %x)
define spir_kernel void @a(i32 %x, i8* addrspace(1)* %out) {
  %1 = call i32 @once(i32 %x)
  %2 = call i32 @twice(i32 %x)
  %3 = call i32 @twice(i32 %x)
  %4 = call i32 @g(i32 %x)
  %5 = call i32 @middle(i32 %x)
  %6 = call i32 @middle(i32 %x)
  %7 = call i32 @kept(i32 %x)
  store i8* bitcast (i32 (i32)* @addressed to i8*), i8* addrspace(1)* %out
  ret void
}

; CHECK-LABEL: define spir_kernel void @b(
; CHECK-NEXT:    call i32 @g(i32 %x)
; CHECK-NEXT:    call i32 @g(i32 %x)
define spir_kernel void @b(i32 %x) {
  %1 = call i32 @g(i32 %x)
  %2 = call i32 @g(i32 %x)
  ret void
}

; CHECK: define i32 @g__inline_duplicate(i32 %x) #[[ALWAYS]] {

; CHECK-DAG: attributes #[[ALWAYS]] = { alwaysinline }
; CHECK-DAG: attributes #[[NOINLINE]] = { noinline }
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
