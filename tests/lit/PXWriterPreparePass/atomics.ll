; atomicrmw nand and the floating-point forms become compare-exchange
; loops on integers of their width; other atomicrmw forms stay.
; RUN: %pxopt -passes=px-writer-prepare -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define i32 @nand(
; CHECK-NOT: = atomicrmw
; CHECK: atomicrmw.start:
; CHECK: [[AND:%.*]] = and i32 %{{.*}}, %v
; CHECK: [[NEW:%.*]] = xor i32 [[AND]], -1
; CHECK: cmpxchg i32 addrspace(1)* %p, i32 %{{.*}}, i32 [[NEW]] seq_cst seq_cst
; CHECK: br i1 %success, label %atomicrmw.end, label %atomicrmw.start
define i32 @nand(i32 addrspace(1)* %p, i32 %v) {
  %old = atomicrmw nand i32 addrspace(1)* %p, i32 %v seq_cst
  ret i32 %old
}

; CHECK-LABEL: define float @fadd(
; CHECK-NOT: = atomicrmw
; CHECK: fadd float
; CHECK: [[ADDR:%.*]] = bitcast float addrspace(3)* %p to i32 addrspace(3)*
; CHECK: cmpxchg i32 addrspace(3)* [[ADDR]], i32 %{{.*}}, i32 %{{.*}} syncscope("workgroup") monotonic monotonic
; CHECK: bitcast i32 %newloaded to float
define float @fadd(float addrspace(3)* %p, float %v) {
  %old = atomicrmw fadd float addrspace(3)* %p, float %v syncscope("workgroup") monotonic
  ret float %old
}

; CHECK-LABEL: define i32 @add(
; CHECK-NEXT: atomicrmw add i32 addrspace(1)* %p, i32 %v seq_cst
define i32 @add(i32 addrspace(1)* %p, i32 %v) {
  %old = atomicrmw add i32 addrspace(1)* %p, i32 %v seq_cst
  ret i32 %old
}
