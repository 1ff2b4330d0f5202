; Element pointers with a run-time part: the part goes into one
; "ExtractedOffsets" pointer shared by the accesses, the constant rest
; becomes the word offset.
; RUN: %pxopt -passes=mem-opt -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @rows(
; CHECK-NEXT:    %ExtractedOffsets = getelementptr [4 x float], [4 x float] addrspace(1)* %m, i64 %i
; CHECK-NEXT:    %BitCastBurstGep = bitcast [4 x float] addrspace(1)* %ExtractedOffsets to float addrspace(1)*
; CHECK-NEXT:    %castBurstBase = bitcast float addrspace(1)* %BitCastBurstGep to i32 addrspace(1)*
; CHECK-NEXT:    %offsetBurst = getelementptr i32, i32 addrspace(1)* %castBurstBase, i32 1
; CHECK-NEXT:    %castBurst = bitcast i32 addrspace(1)* %offsetBurst to [3 x i32] addrspace(1)*
; CHECK-NEXT:    %burstLoad = load [3 x i32], [3 x i32] addrspace(1)* %castBurst, align 4
; CHECK-NOT:     ExtractedOffsets
; CHECK:         ret void
define void @rows([4 x float] addrspace(1)* %m, i64 %i, float addrspace(1)* %out) {
  %e1 = getelementptr [4 x float], [4 x float] addrspace(1)* %m, i64 %i, i32 1
  %a = load float, float addrspace(1)* %e1, align 4
  %e2 = getelementptr [4 x float], [4 x float] addrspace(1)* %m, i64 %i, i32 2
  %b = load float, float addrspace(1)* %e2, align 4
  %e3 = getelementptr [4 x float], [4 x float] addrspace(1)* %m, i64 %i, i32 3
  %c = load float, float addrspace(1)* %e3, align 4
  %s = fadd float %a, %b
  %t = fadd float %s, %c
  store float %t, float addrspace(1)* %out, align 4
  ret void
}

; An element pointer already in the function with those indices serves,
; through a cast of it.
; CHECK-LABEL: define void @reused(
; CHECK:         %row = getelementptr [4 x float], [4 x float] addrspace(1)* %m, i64 %i
; CHECK-NEXT:    %BitCastUsedGep = bitcast [4 x float] addrspace(1)* %row to float addrspace(1)*
; CHECK-NOT:     ExtractedOffsets
; CHECK:         load [2 x i32]
define void @reused([4 x float] addrspace(1)* %m, i64 %i, [4 x float] addrspace(1)* %out) {
  %row = getelementptr [4 x float], [4 x float] addrspace(1)* %m, i64 %i
  %e0 = getelementptr [4 x float], [4 x float] addrspace(1)* %m, i64 %i, i32 0
  %a = load float, float addrspace(1)* %e0, align 4
  %e1 = getelementptr [4 x float], [4 x float] addrspace(1)* %m, i64 %i, i32 1
  %b = load float, float addrspace(1)* %e1, align 4
  %s = fadd float %a, %b
  %o = getelementptr [4 x float], [4 x float] addrspace(1)* %out, i64 0, i64 0
  store float %s, float addrspace(1)* %o, align 4
  %keep = load [4 x float], [4 x float] addrspace(1)* %row, align 4
  store [4 x float] %keep, [4 x float] addrspace(1)* %out, align 4
  ret void
}

; Index sums: x + 1 and x + 2 share the pointer of x.
; CHECK-LABEL: define void @index_sums(
; CHECK:         %ExtractedOffsets = getelementptr i32, i32 addrspace(1)* %p, i32 %x
; CHECK:         %BurstPack = insertvalue [2 x i32] undef, i32 %a, 0
; CHECK:         %offsetBurst = getelementptr i32, i32 addrspace(1)* %ExtractedOffsets, i32 1
; CHECK:         store [2 x i32]
define void @index_sums(i32 addrspace(1)* %p, i32 %x, i32 %a, i32 %b) {
  %x1 = add i32 %x, 1
  %x2 = add i32 %x, 2
  %q1 = getelementptr i32, i32 addrspace(1)* %p, i32 %x1
  store i32 %a, i32 addrspace(1)* %q1, align 4
  %q2 = getelementptr i32, i32 addrspace(1)* %p, i32 %x2
  store i32 %b, i32 addrspace(1)* %q2, align 4
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
