; Base pointers whose indices differ by a constant (1 + x and 2 + x, which
; are not split into x and an offset) are rows apart: each keeps a burst of
; its own, in the order the bases were met.
; RUN: %pxopt -passes=mem-opt -S %s | FileCheck %s
target triple = "zyt64"

; CHECK-LABEL: define void @rows(
; CHECK:         %ExtractedOffsets = getelementptr [2 x float], [2 x float] addrspace(1)* %m, i32 %x1
; CHECK:         %burstLoad = load [2 x i32]
; CHECK:         %ExtractedOffsets1 = getelementptr [2 x float], [2 x float] addrspace(1)* %m, i32 %x2
; CHECK:         %burstLoad5 = load [2 x i32]
; CHECK-NOT:     load float
; CHECK:         extractvalue [2 x i32] %burstLoad, 1
; CHECK:         extractvalue [2 x i32] %burstLoad5, 1
define void @rows([2 x float] addrspace(1)* %m, i32 %x, float addrspace(1)* %out) {
  %x1 = add i32 1, %x
  %x2 = add i32 2, %x
  %a0 = getelementptr [2 x float], [2 x float] addrspace(1)* %m, i32 %x1, i32 0
  %a = load float, float addrspace(1)* %a0, align 4
  %b0 = getelementptr [2 x float], [2 x float] addrspace(1)* %m, i32 %x2, i32 0
  %b = load float, float addrspace(1)* %b0, align 4
  %a1 = getelementptr [2 x float], [2 x float] addrspace(1)* %m, i32 %x1, i32 1
  %c = load float, float addrspace(1)* %a1, align 4
  %b1 = getelementptr [2 x float], [2 x float] addrspace(1)* %m, i32 %x2, i32 1
  %d = load float, float addrspace(1)* %b1, align 4
  %s = fadd float %a, %b
  %t = fadd float %s, %c
  %u = fadd float %t, %d
  store float %u, float addrspace(1)* %out, align 4
  ret void
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
