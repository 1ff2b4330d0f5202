; Constant tables in constant memory of one base scalar type are merged into
; one "MergedGlobal"; members keep module order and their alignment.
; RUN: %pxopt -passes=kld-global-merge -S %s | FileCheck %s
target triple = "zyt64"

; CHECK: %0 = type { [3 x float], float, [2 x <4 x float>], [5 x float] }
; CHECK: %1 = type { [2 x i32], i32 }

@fa = addrspace(2) constant [3 x float] [float 1.0, float 2.0, float 3.0], align 4
@fs = addrspace(2) constant float 4.0, align 4
@ia = addrspace(2) constant [2 x i32] [i32 1, i32 2], align 4
@fv = addrspace(2) constant [2 x <4 x float>] zeroinitializer, align 16
@is = addrspace(2) constant i32 7, align 4
@fb = addrspace(2) constant [5 x float] zeroinitializer, align 4
; Left alone: a string, a table aligned beyond its type, one only printed,
; a writable global, a declaration, and one outside constant memory.
@str = addrspace(2) constant [4 x i8] c"abc\00", align 1
@over = addrspace(2) constant [4 x float] zeroinitializer, align 64
@fmt = addrspace(2) constant [4 x float] zeroinitializer, align 4
@var = addrspace(2) global [2 x float] zeroinitializer, align 4
@decl = external addrspace(2) constant [2 x float], align 4
@glob = addrspace(1) constant [2 x float] zeroinitializer, align 4

; CHECK: @MergedGlobal = internal addrspace(2) constant %0 { [3 x float] [float 1.000000e+00, float 2.000000e+00, float 3.000000e+00], float 4.000000e+00, [2 x <4 x float>] zeroinitializer, [5 x float] zeroinitializer }, align 16
; CHECK: @MergedGlobal.1 = internal addrspace(2) constant %1 { [2 x i32] [i32 1, i32 2], i32 7 }, align 4

declare i32 @printf(i8 addrspace(2)*, ...)

; CHECK-LABEL: define float @reads(
; CHECK-NEXT:    %a = load float, float addrspace(2)* getelementptr inbounds (%0, %0 addrspace(2)* @MergedGlobal, i32 0, i32 0, i32 1)
; CHECK-NEXT:    %b = load float, float addrspace(2)* getelementptr inbounds (%0, %0 addrspace(2)* @MergedGlobal, i32 0, i32 1)
; CHECK-NEXT:    %c = load i32, i32 addrspace(2)* getelementptr inbounds (%1, %1 addrspace(2)* @MergedGlobal.1, i32 0, i32 0, i32 1)
; CHECK-NEXT:    %d = load <4 x float>, <4 x float> addrspace(2)* getelementptr inbounds (%0, %0 addrspace(2)* @MergedGlobal, i32 0, i32 2, i32 1), align 16
; CHECK-NEXT:    %e = load i32, i32 addrspace(2)* getelementptr inbounds (%1, %1 addrspace(2)* @MergedGlobal.1, i32 0, i32 1)
; CHECK-NEXT:    %f = load float, float addrspace(2)* getelementptr inbounds (%0, %0 addrspace(2)* @MergedGlobal, i32 0, i32 3, i32 4)
; CHECK-NEXT:    %g = load float, float addrspace(2)* getelementptr inbounds ([4 x float], [4 x float] addrspace(2)* @over, i32 0, i32 1)
define float @reads() {
  %a = load float, float addrspace(2)* getelementptr inbounds ([3 x float], [3 x float] addrspace(2)* @fa, i32 0, i32 1)
  %b = load float, float addrspace(2)* @fs
  %c = load i32, i32 addrspace(2)* getelementptr inbounds ([2 x i32], [2 x i32] addrspace(2)* @ia, i32 0, i32 1)
  %d = load <4 x float>, <4 x float> addrspace(2)* getelementptr inbounds ([2 x <4 x float>], [2 x <4 x float>] addrspace(2)* @fv, i32 0, i32 1), align 16
  %e = load i32, i32 addrspace(2)* @is
  %f = load float, float addrspace(2)* getelementptr inbounds ([5 x float], [5 x float] addrspace(2)* @fb, i32 0, i32 4)
  %g = load float, float addrspace(2)* getelementptr inbounds ([4 x float], [4 x float] addrspace(2)* @over, i32 0, i32 1)
  %s = load i8, i8 addrspace(2)* getelementptr inbounds ([4 x i8], [4 x i8] addrspace(2)* @str, i32 0, i32 1)
  %p = call i32 (i8 addrspace(2)*, ...) @printf(i8 addrspace(2)* getelementptr inbounds ([4 x i8], [4 x i8] addrspace(2)* @str, i32 0, i32 0), [4 x float] addrspace(2)* @fmt)
  %v = load float, float addrspace(2)* getelementptr inbounds ([2 x float], [2 x float] addrspace(2)* @var, i32 0, i32 1)
  %w = load float, float addrspace(2)* getelementptr inbounds ([2 x float], [2 x float] addrspace(2)* @decl, i32 0, i32 1)
  %x = load float, float addrspace(1)* getelementptr inbounds ([2 x float], [2 x float] addrspace(1)* @glob, i32 0, i32 1)
  %s1 = fadd float %a, %b
  %s2 = fadd float %s1, %f
  ret float %s2
}

!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
