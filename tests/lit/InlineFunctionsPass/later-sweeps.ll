; Verdicts that change in a later sweep: a function left because an ordinary
; function calls it is marked once that caller is marked, however far down
; the module the caller comes.
; RUN: %pxopt -passes=inline-functions -S %s | FileCheck %s
target triple = "zyt64"

; Once from @helper and once from @k: left in the first sweep (@helper is
; still an ordinary caller), marked after @helper is.
; CHECK: define i32 @shared(i32 %x) #[[ALWAYS:[0-9]+]] {
define i32 @shared(i32 %x) {
  ret i32 %x
}

; The same, one level further up: marked only after @shared's caller chain.
; CHECK: define i32 @deep(i32 %x) #[[ALWAYS]] {
define i32 @deep(i32 %x) {
  ret i32 %x
}

; Twice from @k and once from @helper: left, and still left after @helper
; is marked (one caller uses it twice, the other once: the once-caller gets
; the duplicate).
; CHECK: define i32 @mixed(i32 %x) {
define i32 @mixed(i32 %x) {
  ret i32 %x
}

; CHECK: define i32 @middle(i32 %x) #[[ALWAYS]] {
define i32 @middle(i32 %x) {
  %r = call i32 @deep(i32 %x)
  ret i32 %r
}

; CHECK: define i32 @helper(i32 %x) #[[ALWAYS]] {
; CHECK-NEXT: call i32 @shared(i32 %x)
; CHECK-NEXT: call i32 @middle(i32 %x)
; CHECK-NEXT: call i32 @mixed__inline_duplicate(i32 %x)
define i32 @helper(i32 %x) {
  %1 = call i32 @shared(i32 %x)
  %2 = call i32 @middle(i32 %x)
  %3 = call i32 @mixed(i32 %x)
  ret i32 %3
}

; CHECK-LABEL: define spir_kernel void @k(
; CHECK-NEXT:    call i32 @helper(i32 %x)
; CHECK-NEXT:    call i32 @shared(i32 %x)
; CHECK-NEXT:    call i32 @deep(i32 %x)
; CHECK-NEXT:    call i32 @mixed(i32 %x)
; CHECK-NEXT:    call i32 @mixed(i32 %x)
define spir_kernel void @k(i32 %x) {
  %1 = call i32 @helper(i32 %x)
  %2 = call i32 @shared(i32 %x)
  %3 = call i32 @deep(i32 %x)
  %4 = call i32 @mixed(i32 %x)
  %5 = call i32 @mixed(i32 %x)
  ret void
}

; CHECK: define i32 @mixed__inline_duplicate(i32 %x) #[[ALWAYS]] {
; CHECK: attributes #[[ALWAYS]] = { alwaysinline }
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
